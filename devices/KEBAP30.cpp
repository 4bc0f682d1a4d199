// KEBA P30 client: report parsing, field mapping and scaling, request/answer over UDP 7090.
#include "KEBAP30.h"
#include "Clock.h"
#include "Globals.h"
#include "NumberText.h"
#include "cUDP.h"
#include <algorithm>
#include <wx/intl.h>

namespace {
constexpr int kStationPort = 7090;

double Number(const wxString& entry) { return LeadingDouble(entry); }
int32_t Whole(const wxString& entry) { return TruncInt(LeadingDouble(entry)); }

bool Valid(const wxArrayString& lines, size_t minimumEntries, const char* id) {
    return lines.size() >= minimumEntries && lines[0] == id;
}

// The transport's error texts: a minus and a number ("-8").
bool IsTransportError(const wxString& answer) {
    return answer.size() >= 2 && answer[0] == '-' && answer.Mid(1).IsNumber();
}

bool IsReportRequest(const wxString& text) { return text.StartsWith("report "); }

// Commands that wait are kept one per word: a newer "curr" replaces an older one.
wxString Word(const wxString& wire) { return wire.BeforeFirst(' '); }

bool IsTimedRelease(const wxString& wire) { return Word(wire) == "currtime"; }

// "currtime 6000 1" as the permanent "curr", in the text older stations have always been sent.
wxString PermanentRelease(const wxString& timed) {
    return "curr  " + timed.AfterFirst(' ').BeforeFirst(' ');
}
}  // namespace

wxString KEBAP30::Exchange(cUDP& udp, const wxString& ip, const wxString& text,
                           const cUDP::Acceptor& accept, int windowMs) {
    pacing.AwaitTurn();
    const int32_t sent = udp.SEND(text, ip, kStationPort);
    if (sent != 0) return wxString::Format("%i", sent);
    pacing.Sent(text);
    memory.Sent(text, Clock::MonoMs());
    return udp.RECEIVE(ip, kStationPort, accept, windowMs);
}

wxString KEBAP30::Ask(cUDP& udp, const wxString& ip, const wxString& text,
                      const cUDP::Acceptor& accept, bool retry, int windowMs) {
    udp.Discard();  // a late answer to an earlier request is no answer to this one
    wxString answer = Exchange(udp, ip, text, accept, windowMs);
    // One lost datagram (about one in a hundred on Wi-Fi) must not cost the cycle its reading.
    // Asking twice is harmless: reports change nothing, and every command sets a state.
    if (retry && (answer == "-8" || answer == "-7"))
        answer = Exchange(udp, ip, text, accept, windowMs);
    return answer;
}

bool KEBAP30::IsReport(const wxString& answer, const wxString& id) {
    KEBAP30 parser;
    const wxArrayString entries = parser.ParseReport(answer);
    return !entries.empty() && entries[0] == id;
}

bool KEBAP30::IsAcknowledgement(const wxString& answer) { return answer.StartsWith("TCH-"); }

cUDP::Acceptor KEBAP30::AcceptorFor(const wxString& request) {
    wxString id;
    if (request.StartsWith("report ", &id))
        return [id](const wxString& answer) { return IsReport(answer, id); };
    return &KEBAP30::IsAcknowledgement;
}

wxString KEBAP30::Poll(wxString ip, wxString text) {
    watch.Due(ip);  // a command goes out also to an absent station
    const bool answering = watch.IsAnswering();
    const cUDP::Acceptor accept = AcceptorFor(text);
    cUDP udp;
    udp.quiet = true;
    udp.Listen(ip, kStationPort);  // before sending: a quick answer must find the port open
    const bool retry = answering && IsReportRequest(text);
    const wxString answer =
        Ask(udp, ip, text, accept, retry, answering ? cUDP::AnswerWindowMs : ShortWindowMs);
    if (!IsTransportError(answer)) watch.Answered();
    else if (answering) watch.Failed(udp.lastError);  // else only the reads count
    return answer;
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
    // The station sends the value unquoted (a blank before it), older firmware quoted.
    WallboxV.ComModul = wxString(Lines[4]).Trim(false) == "1";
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
    WallboxV.SessionID = wxString(Lines[1]).Trim(false);  // sent unquoted, a blank before it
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

int32_t KEBAP30::ReadReport(cUDP& udp, const wxString& ip, const char* id,
                            bool (KEBAP30::*copy)(), bool retry) {
    const wxString request = wxString("report ") + id;
    const wxString answer =
        Ask(udp, ip, request, AcceptorFor(request), retry, cUDP::AnswerWindowMs);
    if (IsTransportError(answer)) {
        watch.Failed(udp.lastError);
        return Whole(answer);
    }
    ParseReport(answer);
    // The report asked for, but not complete: the fields of this and the later reports stay as
    // they were.
    if (!(this->*copy)()) {
        watch.Failed(_("KEBA Report ") + id + _(L" unvollst\u00e4ndig"));
        return -7;
    }
    Lines.Clear();
    return 0;
}

int32_t KEBAP30::ReadReports(const wxString& ip) {
    const bool retry = watch.IsAnswering();  // a station that missed its last read is asked once
    // One listening socket for the exchanges of this read; it closes when the read ends.
    cUDP udp;
    udp.quiet = true;
    udp.Listen(ip, kStationPort);
    int32_t r = 0;
    if (identityWanted) {
        if ((r = ReadReport(udp, ip, "1", &KEBAP30::CopyReport1, retry)) != 0) return r;
        identityWanted = false;
    }
    if ((r = ReadReport(udp, ip, "2", &KEBAP30::CopyReport2, retry)) != 0) return r;
    // A session starts or ends when the plug crosses the connected threshold.
    const bool sessionChange = connectedBefore != (WallboxV.AutoVerbunden ? 1 : 0);
    if ((r = ReadReport(udp, ip, "3", &KEBAP30::CopyReport3, retry)) != 0) return r;
    if (sessionChange || detailWanted) {
        if ((r = ReadReport(udp, ip, "100", &KEBAP30::CopyReport100, retry)) != 0) return r;
        connectedBefore = WallboxV.AutoVerbunden ? 1 : 0;
    }
    return 0;
}

// Another address is another station: it has been told nothing yet.
void KEBAP30::Meet(const wxString& ip) {
    if (ip == stationIp) return;
    stationIp = ip;
    memory = KebaCommandMemory();
    held.clear();
    identityWanted = true;
    connectedBefore = -1;
    disableWanted = false;
    permanentOnly = false;
    timedTaken = false;
}

int32_t KEBAP30::ReadRegister(wxString ip) {
    Meet(ip);
    // A station that was away may have restarted: who it is and what it holds are asked anew.
    if (watch.IsAbsent()) {
        identityWanted = true;
        memory.Forget();
    }
    if (!watch.Due(ip)) return DeviceWatch::Absent;
    const int connected = connectedBefore;
    const int32_t r = ReadReports(ip);
    if (r != 0) return r;
    watch.Answered();
    if (connected != -1 && connected != (WallboxV.AutoVerbunden ? 1 : 0)) {
        DropRedecided();
        memory.Untell("currtime");  // the station resets it when the car is unplugged
    }
    // After the read's socket has closed: a command opens its own.
    SendHeld(ip);
    KeepFailsafeQuiet(ip);
    return 0;
}

int32_t KEBAP30::AnswerCode(const wxString& answer) {
    if (answer.StartsWith("TCH-OK")) return 0;
    if (answer.StartsWith("TCH-ERR")) return Refused;
    return TruncInt(LeadingDouble(answer));
}

int32_t KEBAP30::Deliver(const wxString& ip, const wxString& wire) {
    // The last guard: a "currtime" would end the disable the control asked for.
    if (disableWanted && IsTimedRelease(wire)) return 0;
    const int32_t code = AnswerCode(Poll(ip, wire));
    memory.Answered(wire, code, Clock::MonoMs());
    if (!IsTimedRelease(wire)) return code;
    // A station that has taken one knows the command: a refusal then is about the value.
    if (code == 0) timedTaken = true;
    if (code == Refused && !timedTaken && !permanentOnly) return FallBackToPermanent(ip, wire);
    return code;
}

// A station whose firmware does not know "currtime" refuses it; the release must still reach
// it, now and for the rest of the run, so it goes as "curr" at once.
int32_t KEBAP30::FallBackToPermanent(const wxString& ip, const wxString& timed) {
    permanentOnly = true;
    clogg.LogEntryError(_("KEBA P30 ") + ip +
                        _(L" kennt currtime nicht: Freigaben mit curr"));
    const wxString permanent = PermanentRelease(timed);
    // A "curr" that just left (it is held already) needs no second sending.
    if (memory.Judge(permanent, Clock::MonoMs(), Regelung.failsafeTimeout) !=
        KebaCommandMemory::Verdict::Send)
        return 0;
    return Deliver(ip, permanent);
}

// The text that goes out for a wish: a release as "curr" once the station refused "currtime".
wxString KEBAP30::AsSent(const wxString& wire) const {
    return permanentOnly && IsTimedRelease(wire) ? PermanentRelease(wire) : wire;
}

// A disable ends what a "currtime" still waiting would undo, and the station may drop the
// timed current with it: the release goes out again after the next "ena 1".
void KEBAP30::NoteEnableWish(const wxString& wire) {
    if (Word(wire) != "ena") return;
    disableWanted = wire == "ena 0";
    if (!disableWanted) return;
    held.erase(std::remove_if(held.begin(), held.end(), IsTimedRelease), held.end());
    memory.Untell("currtime");
}

void KEBAP30::Hold(const wxString& wire) {
    for (wxString& waiting : held)
        if (Word(AsSent(waiting)) == Word(wire)) {
            waiting = wire;
            return;
        }
    held.push_back(wire);
}

// A held release, enable or display was wished for the car that was there: once a read shows
// the car gone or come, the next run decides anew (a car that has left gets no late "ena 1")
// and sends what it still wants. The one-off commands ("start", "stop", "failsafe") still go.
void KEBAP30::DropRedecided() {
    held.erase(std::remove_if(held.begin(), held.end(),
                              [](const wxString& waiting) {
                                  const wxString word = Word(waiting);
                                  return word == "curr" || word == "currtime" ||
                                         word == "ena" || word == "display";
                              }),
               held.end());
}

void KEBAP30::SendHeld(const wxString& ip) {
    for (size_t i = 0; i < held.size();) {
        if (pacing.SilenceLeftMs() > 0) return;
        const wxString wire = AsSent(held[i]);
        const KebaCommandMemory::Verdict verdict =
            memory.Judge(wire, Clock::MonoMs(), Regelung.failsafeTimeout);
        if (verdict == KebaCommandMemory::Verdict::TooSoon) {
            ++i;
            continue;
        }
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        if (verdict == KebaCommandMemory::Verdict::Send) Deliver(ip, wire);
    }
}

// Also while no car is connected and the control sends nothing, the failsafe hears from us.
void KEBAP30::KeepFailsafeQuiet(const wxString& ip) {
    const int64_t now = Clock::MonoMs();
    const wxString wire = memory.RefreshDue(now, Regelung.failsafeTimeout, !disableWanted);
    if (wire.empty() || pacing.SilenceLeftMs() > 0) return;
    if (memory.Judge(wire, now, Regelung.failsafeTimeout) != KebaCommandMemory::Verdict::Send)
        return;
    Deliver(ip, wire);
}

int32_t KEBAP30::Command(wxString ip, wxString wire, bool always) {
    Meet(ip);
    NoteEnableWish(wire);
    if (disableWanted && IsTimedRelease(wire)) return 0;  // nothing to do until "ena 1"
    wire = AsSent(wire);
    if (always) {
        held.clear();
        return Deliver(ip, wire);
    }
    // This wish replaces an older one of the same command that still waits.
    held.erase(std::remove_if(held.begin(), held.end(),
                              [&](const wxString& waiting) {
                                  return Word(AsSent(waiting)) == Word(wire);
                              }),
               held.end());
    SendHeld(ip);
    switch (memory.Judge(wire, Clock::MonoMs(), Regelung.failsafeTimeout)) {
    case KebaCommandMemory::Verdict::Held:
        return 0;  // the station holds it already
    case KebaCommandMemory::Verdict::TooSoon:
        Hold(wire);
        return memory.LastFailure(wire);
    case KebaCommandMemory::Verdict::Send:
        break;
    }
    // Waiting out the silence would hold the cycle up to 2 s: the command goes with the next
    // exchange after it instead.
    if (pacing.SilenceLeftMs() > 0) {
        Hold(wire);
        return 0;
    }
    return Deliver(ip, wire);
}

void KEBAP30::ResetForTesting() {
    stationIp.clear();
    pacing = KebaPacing();
    memory = KebaCommandMemory();
    held.clear();
    identityWanted = true;
    connectedBefore = -1;
    detailWanted = false;
    disableWanted = false;
    permanentOnly = false;
    timedTaken = false;
}
