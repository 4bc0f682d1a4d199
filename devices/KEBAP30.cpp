// KEBA P30 client: report parsing, field mapping and scaling, request/answer over UDP 7090.
#include "KEBAP30.h"
#include "Globals.h"
#include "NumberText.h"
#include "cUDP.h"

namespace {
constexpr int kStationPort = 7090;

double Number(const wxString& entry) { return LeadingDouble(entry); }
int32_t Whole(const wxString& entry) { return TruncInt(LeadingDouble(entry)); }

bool Valid(const wxArrayString& lines, size_t minimumEntries, const char* id) {
    return lines.size() >= minimumEntries && lines[0] == id;
}
}  // namespace

wxString KEBAP30::Exchange(cUDP& udp, const wxString& ip, const wxString& text) {
    udp.Discard();
    const int32_t sent = udp.SEND(text, ip, kStationPort);
    if (sent != 0) return wxString::Format("%i", sent);
    return udp.RECEIVE(ip, kStationPort);
}

wxString KEBAP30::Poll(wxString ip, wxString text) {
    cUDP udp;
    udp.Listen(ip, kStationPort);  // before sending: a quick answer must find the port open
    return Exchange(udp, ip, text);
}

wxArrayString KEBAP30::ParseReport(wxString answer) {
    // Walks the answer line by line instead of cutting each line off its front: the same
    // entries, without copying the rest of the text for every line.
    size_t start = 0;
    const size_t opening = answer.find('\n');
    if (opening != wxString::npos) start = opening + 1;
    Lines.Clear();
    for (size_t end = answer.find('\n', start); end != wxString::npos && end > start;
         end = answer.find('\n', start)) {
        wxString entry = answer.substr(start, end - start);
        start = end + 1;
        const size_t colon = entry.find(':');
        if (colon == wxString::npos) {
            Lines.Add(entry);  // the closing brace line ends the report
            break;
        }
        entry.erase(0, colon + 1);
        const size_t comma = entry.find(',');
        if (comma != wxString::npos) entry.erase(comma);
        const size_t quote = entry.find('"');
        if (quote != wxString::npos) {
            entry.erase(0, quote + 1);
            if (!entry.empty()) entry.RemoveLast();  // the closing quote
        }
        Lines.Add(entry);  // numbers keep their leading blank; the conversion skips it
    }
    return Lines;
}

bool KEBAP30::CopyReport1() {
    if (!(Lines.size() > 5 && Lines[0] == "1")) return false;
    WallboxV.Product = Lines[1];
    WallboxV.Serial = Lines[2];
    WallboxV.Firmware = Lines[3];
    WallboxV.ComModul = Lines[4] == "1";
    WallboxV.UpTime = Number(Lines[5]);
    return true;
}

bool KEBAP30::CopyReport2() {
    if (!Valid(Lines, 18, "2")) return false;
    WallboxV.State = Whole(Lines[1]);
    WallboxV.charging = WallboxV.State == 3;
    WallboxV.plug = Whole(Lines[4]);
    WallboxV.AutoVerbunden = WallboxV.plug > 4;
    WallboxV.entsperrt = Whole(Lines[7]) != 0 && Whole(Lines[8]) != 0;
    WallboxV.Maxcurrent = Number(Lines[9]);
    WallboxV.MaxcurrentHW = Number(Lines[11]);
    WallboxV.MaxcurrentUser = Number(Lines[12]);
    WallboxV.currFS = Number(Lines[13]);
    WallboxV.timoFS = Number(Lines[14]);
    WallboxV.currTimer = Number(Lines[15]);
    WallboxV.timoCT = Number(Lines[16]);
    WallboxV.SetenergyLimit = Number(Lines[17]);
    return true;
}

bool KEBAP30::CopyReport3() {
    if (!(Lines.size() > 10 && Lines[0] == "3")) return false;
    WallboxV.Spannung1 = Number(Lines[1]);
    WallboxV.Spannung2 = Number(Lines[2]);
    WallboxV.Spannung3 = Number(Lines[3]);
    WallboxV.Strom1 = Number(Lines[4]);
    WallboxV.Strom2 = Number(Lines[5]);
    WallboxV.Strom3 = Number(Lines[6]);
    WallboxV.actLeistung = Number(Lines[7]) / 1000;   // the station reports mW
    WallboxV.EnergieSession = Number(Lines[9]) / 10;  // the station counts 0.1 Wh
    WallboxV.Energietotal = Number(Lines[10]) / 10;
    return true;
}

bool KEBAP30::CopyReport100() {
    if (!Valid(Lines, 12, "100")) return false;
    WallboxV.Estart = Lines[3];
    WallboxV.Epress = Lines[4];
    WallboxV.started_s = Number(Lines[5]);
    WallboxV.ended_s = Number(Lines[6]);
    WallboxV.started = Number(Lines[7]);
    WallboxV.ended = Number(Lines[8]);
    WallboxV.grund = Number(Lines[9]);
    WallboxV.RFID_Tag = Lines[10];
    WallboxV.RFID_Class = Lines[11];
    return true;
}

int32_t KEBAP30::ReadRegister(wxString ip) {
    static const struct {
        const char* request;
        bool (KEBAP30::*copy)();
    } reports[] = {{"report 1", &KEBAP30::CopyReport1},
                   {"report 2", &KEBAP30::CopyReport2},
                   {"report 3", &KEBAP30::CopyReport3},
                   {"report 100", &KEBAP30::CopyReport100}};
    // One listening socket for the four exchanges of this read; it closes when the read ends.
    cUDP udp;
    udp.Listen(ip, kStationPort);
    for (const auto& report : reports) {
        const wxString answer = Exchange(udp, ip, report.request);
        ParseReport(answer);
        // Not the expected report: the transport's error text gives its code, any other
        // answer 0; the fields of this and the later reports stay as they were.
        if (!(this->*report.copy)()) return Whole(answer);
        Lines.Clear();
    }
    return 0;
}
