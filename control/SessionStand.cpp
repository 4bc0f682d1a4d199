// The state file of the open session: its text, reading it back, and the safe rewrite.
#include "SessionStand.h"
#include "NumberText.h"
#include "TextFiles.h"
#include <vector>
#include <wx/filefn.h>

const char* const SessionStand::kDatei = "LaufendeSession.cfg";

namespace {
// Enough digits that a W·s count of a long session reads back as it was written.
wxString Zahl(double value) { return wxString::FromCDouble(value, 3); }

struct Feld {
    const char* key;
    wxString SessionStand::*text;
    int32_t SessionStand::*ganz;
    double SessionStand::*zahl;
};

const Feld kFelder[] = {
    {"station", &SessionStand::station, nullptr, nullptr},
    {"stationIp", &SessionStand::stationIp, nullptr, nullptr},
    {"sessionId", &SessionStand::sessionId, nullptr, nullptr},
    {"eStart", &SessionStand::eStart, nullptr, nullptr},
    {"startzeit", nullptr, &SessionStand::startzeit, nullptr},
    {"stand", nullptr, &SessionStand::stand, nullptr},
    {"geladeneW", nullptr, nullptr, &SessionStand::geladeneW},
    {"ladungcount", nullptr, nullptr, &SessionStand::ladungcount},
    {"bezugcount", nullptr, nullptr, &SessionStand::bezugcount},
    {"gebuchtW", nullptr, &SessionStand::gebuchtW, nullptr},
    {"gebuchtNetzW", nullptr, &SessionStand::gebuchtNetzW, nullptr},
    {"gebuchtBis", nullptr, &SessionStand::gebuchtBis, nullptr},
};

// A value read back: no line breaks can be in it, and a text keeps its blanks.
void Setzen(SessionStand& s, const Feld& feld, const wxString& value) {
    if (feld.text) s.*(feld.text) = value;
    if (feld.ganz) s.*(feld.ganz) = TruncInt(LeadingDouble(value));
    if (feld.zahl) {
        const double number = LeadingDouble(value);
        s.*(feld.zahl) = number == number ? number : 0;  // a NaN counts nothing
    }
}
}  // namespace

std::string SessionStand::Text() const {
    std::vector<wxString> lines;
    lines.push_back(wxString("offen=") + (offen ? "1" : "0"));
    lines.push_back(wxString("programmende=") + (programmende ? "1" : "0"));
    for (const Feld& feld : kFelder) {
        wxString value;
        if (feld.text) value = this->*(feld.text);
        if (feld.ganz) value = wxString::Format("%i", this->*(feld.ganz));
        if (feld.zahl) value = Zahl(this->*(feld.zahl));
        // A text with a line break (a station's garbled answer) must not make a second key.
        value.Replace("\r", " ");
        value.Replace("\n", " ");
        lines.push_back(wxString::FromUTF8(feld.key) + "=" + value);
    }
    return EncodeLines(lines);
}

bool SessionStand::Lesen(const std::string& bytes, SessionStand& stand) {
    stand = SessionStand();
    bool offen = false;
    for (const wxString& line : DecodeLines(bytes)) {
        const int gleich = line.Find('=');
        if (gleich == wxNOT_FOUND) continue;
        const wxString key = line.Left(gleich);
        const wxString value = line.Mid(gleich + 1);
        if (key == "offen") offen = value == "1";
        if (key == "programmende") stand.programmende = value == "1";
        for (const Feld& feld : kFelder)
            if (key == feld.key) Setzen(stand, feld, value);
    }
    // A session without a start is none; energies below zero are no energies.
    stand.offen = offen && stand.startzeit > 0 && stand.geladeneW >= 0 &&
                  stand.ladungcount >= 0 && stand.bezugcount >= 0 && stand.gebuchtW >= 0 &&
                  stand.gebuchtNetzW >= 0;
    return stand.offen;
}

bool SessionStand::Schreiben() const { return RewriteWholeFile(kDatei, Text(), Flush::Durable); }

bool SessionStand::Laden(SessionStand& stand) {
    std::string bytes;
    stand = SessionStand();
    if (!wxFileExists(kDatei) || !ReadWholeFile(kDatei, bytes)) return false;
    return Lesen(bytes, stand);
}
