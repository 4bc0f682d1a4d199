// The configuration file "Config.cfg": loading, writing, and one line's text.
#include "ConfigLines.h"
#include "Globals.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "TextFiles.h"
#include <wx/filefn.h>
#include <wx/intl.h>

const ConfigLine kConfigLines[21] = {
    {"Wechselrichter", &OrventoFrame::CONFIG::S_Wechselrichter},
    {"Solarzähler", &OrventoFrame::CONFIG::S_Solarzaehler},
    {"Hauszähler", &OrventoFrame::CONFIG::S_Hauszaehler},
    {"Netzzähler", &OrventoFrame::CONFIG::S_Netzzaehler},
    {"Wallbox", &OrventoFrame::CONFIG::S_Wallbox},
    {"WechselrichterIp", &OrventoFrame::CONFIG::S_WechselrichterIp},
    {"SolarzählerIp", &OrventoFrame::CONFIG::S_SolarzaehlerIp},
    {"HauszählerIp", &OrventoFrame::CONFIG::S_HauszaehlerIp},
    {"NetzzählerIp", &OrventoFrame::CONFIG::S_NetzzaehlerIp},
    {"WallboxIp", &OrventoFrame::CONFIG::S_WallboxIp},
    {"WallboxZaehler", &OrventoFrame::CONFIG::S_Wallboxzaehler},
    {"WallboxZaehlerIp", &OrventoFrame::CONFIG::S_WallboxzaehlerIp},
    {"NurSonne", &OrventoFrame::CONFIG::S_nurSonne},
    {"Startüberschuss", &OrventoFrame::CONFIG::S_initBilanz},
    {"Netz_bei_Ladung", &OrventoFrame::CONFIG::S_Ladebilanz},
    {"max_Speicher_Entladung", &OrventoFrame::CONFIG::S_maxSpeicherEntladung},
    {"Maximaler_Bezug_Ladung", &OrventoFrame::CONFIG::S_maxBezug},
    {"TimerBezugLaden", &OrventoFrame::CONFIG::S_timerBezug},
    {"MaxLadeStrom", &OrventoFrame::CONFIG::S_maxLadeStrom},
    {"FailsafeTimeout", &OrventoFrame::CONFIG::S_failsafeTimeout},
    {"FailsafeStrom", &OrventoFrame::CONFIG::S_failsafeStrom},
};

namespace {
const char kFileName[] = "Config.cfg";
}  // namespace

void ConvertControlParameters(const OrventoFrame::CONFIG& c) {
    Regelung.nurSonne = c.S_nurSonne == "1";
    Regelung.initBilanz = LeadingDouble(c.S_initBilanz);
    Regelung.Ladebilanz = LeadingDouble(c.S_Ladebilanz);
    Regelung.maxSpeicherEntladung = LeadingDouble(c.S_maxSpeicherEntladung);
    Regelung.maxBezug = LeadingDouble(c.S_maxBezug);
    Regelung.timerBezug = LeadingDouble(c.S_timerBezug);
    Regelung.maxLadeStrom = LeadingDouble(c.S_maxLadeStrom);
    Regelung.failsafeTimeout = LeadingDouble(c.S_failsafeTimeout);
    Regelung.failsafeStrom = LeadingDouble(c.S_failsafeStrom);
}

OrventoFrame::CONFIG OrventoFrame::GetConfig() {
    config.status = false;
    std::string bytes;
    if (!wxFileExists(kFileName) || !ReadWholeFile(kFileName, bytes)) return config;

    // Positional reader: line n holds field n after the key's length plus "=" in characters;
    // the key itself is never compared. A short file counts as loaded and its absent lines give
    // empty values, like lines shorter than their key: the user finds the devices that were
    // there preset in the setup dialog and can complete the rest, and an empty parameter loads
    // as 0, which releases no current rather than charging from the grid.
    const std::vector<wxString> lines = DecodeLines(bytes);
    for (size_t n = 0; n < 21; ++n) {
        const size_t skip = wxString::FromUTF8(kConfigLines[n].key).length() + 1;
        const wxString line = n < lines.size() ? lines[n] : wxString();
        config.*(kConfigLines[n].field) = line.length() > skip ? line.Mid(skip) : wxString();
    }
    ConvertControlParameters(config);

    ShowDeviceNames();
    config.status = true;
    return config;
}

bool OrventoFrame::WriteConfig() {
    std::vector<wxString> lines;
    for (const ConfigLine& line : kConfigLines)
        lines.push_back(AddEntry(wxString::FromUTF8(line.key), config.*(line.field)));
    // The old file stays whole if the rewrite fails; the new values remain in memory.
    if (!RewriteWholeFile(kFileName, EncodeLines(lines)))
        clogg.LogEntryError(_("Config.cfg konnte nicht geschrieben werden"));
    return true;
}

void OrventoFrame::ShowDeviceNames() {
    StatusBar->SetStatusText(config.S_Solarzaehler, 0);
    StatusBar->SetStatusText(config.S_Hauszaehler, 1);
    StatusBar->SetStatusText(config.S_Wechselrichter, 2);
    StatusBar->SetStatusText(config.S_Netzzaehler, 3);
    StatusBar->SetStatusText(config.S_Wallbox, 4);
    StatusBar->SetStatusText(config.S_Speicher, 5);  // always empty: clears the field
}

wxString OrventoFrame::AddEntry(wxString key, wxString value) { return key + "=" + value; }
