// The configuration file "Config.cfg": loading, writing, and one line's text.
#include "ConfigLines.h"
#include "Globals.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "SaveFailure.h"
#include "TextFiles.h"
#include <wx/filefn.h>
#include <wx/intl.h>

const ConfigLine kConfigLines[kConfigLineCount] = {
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
    {"Vollbild", &OrventoFrame::CONFIG::S_Vollbild},
};

const ControlParameter kControlParameters[8] = {
    {&OrventoFrame::CONFIG::S_initBilanz, &cRegelung::initBilanz, 3400},
    {&OrventoFrame::CONFIG::S_Ladebilanz, &cRegelung::Ladebilanz, 100},
    {&OrventoFrame::CONFIG::S_maxSpeicherEntladung, &cRegelung::maxSpeicherEntladung, 0},
    {&OrventoFrame::CONFIG::S_maxBezug, &cRegelung::maxBezug, 200},
    {&OrventoFrame::CONFIG::S_timerBezug, &cRegelung::timerBezug, 30},
    {&OrventoFrame::CONFIG::S_maxLadeStrom, &cRegelung::maxLadeStrom, 32000},
    {&OrventoFrame::CONFIG::S_failsafeTimeout, &cRegelung::failsafeTimeout, 600},
    {&OrventoFrame::CONFIG::S_failsafeStrom, &cRegelung::failsafeStrom, 6000},
};

namespace {
const char kFileName[] = "Config.cfg";

// The text without surrounding blanks, tabs and line ends (a CR left by an editor).
wxString Trimmed(wxString text) { return text.Trim(true).Trim(false); }
}  // namespace

void ConvertControlParameters(const OrventoFrame::CONFIG& c, cRegelung& r) {
    r.nurSonne = Trimmed(c.S_nurSonne) == "1";
    for (const ControlParameter& p : kControlParameters) {
        const wxString& text = c.*(p.text);
        r.*(p.value) = Trimmed(text).empty() ? p.start : LeadingDouble(text);
    }
}

void FillEmptyControlParameters(OrventoFrame::CONFIG& c, const cRegelung& r) {
    if (Trimmed(c.S_nurSonne).empty()) c.S_nurSonne = r.nurSonne ? "1" : "0";
    for (const ControlParameter& p : kControlParameters)
        if (Trimmed(c.*(p.text)).empty()) c.*(p.text) = IntText(r.*(p.value));
}

OrventoFrame::CONFIG OrventoFrame::GetConfig() {
    config.status = false;
    std::string bytes;
    if (!wxFileExists(kFileName) || !ReadWholeFile(kFileName, bytes)) return config;

    // Positional reader: line n holds field n after the key's length plus "=" in characters;
    // the key itself is never compared. A short file counts as loaded and its absent lines give
    // empty values, like lines shorter than their key: the user finds the devices that were
    // there preset in the setup dialog and can complete the rest, and an empty parameter loads
    // as its start value. A file from before the "Vollbild" line has 21 lines: the window
    // starts as a normal window.
    const std::vector<wxString> lines = DecodeLines(bytes);
    for (size_t n = 0; n < kConfigLineCount; ++n) {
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
    // The old file stays whole if the rewrite fails; the new values remain in memory. Every
    // caller saves what the user confirmed in a setup dialog, so the user hears of it at once.
    if (!RewriteWholeFile(kFileName, EncodeLines(lines))) {
        clogg.LogEntryError(_("Config.cfg konnte nicht geschrieben werden"));
        ShowSaveFailure(this, kFileName);
    }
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
