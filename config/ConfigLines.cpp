// The lines of "Config.cfg" and their conversion into the control, without any window.
#include "ConfigLines.h"
#include "NumberText.h"
#include "TextFiles.h"

// Positional: entry n names and fills line n of the file, so reordering entries moves values
// between fields in existing files; indices 12 to 20 are the control parameters and 21 is
// Vollbild.
const ConfigLine kConfigLines[kConfigLineCount] = {
    {"Wechselrichter", &CONFIG::S_Wechselrichter},
    {"Solarzähler", &CONFIG::S_Solarzaehler},
    {"Hauszähler", &CONFIG::S_Hauszaehler},
    {"Netzzähler", &CONFIG::S_Netzzaehler},
    {"Wallbox", &CONFIG::S_Wallbox},
    {"WechselrichterIp", &CONFIG::S_WechselrichterIp},
    {"SolarzählerIp", &CONFIG::S_SolarzaehlerIp},
    {"HauszählerIp", &CONFIG::S_HauszaehlerIp},
    {"NetzzählerIp", &CONFIG::S_NetzzaehlerIp},
    {"WallboxIp", &CONFIG::S_WallboxIp},
    {"WallboxZaehler", &CONFIG::S_Wallboxzaehler},
    {"WallboxZaehlerIp", &CONFIG::S_WallboxzaehlerIp},
    {"NurSonne", &CONFIG::S_nurSonne},
    {"Startüberschuss", &CONFIG::S_initBilanz},
    {"Netz_bei_Ladung", &CONFIG::S_Ladebilanz},
    {"max_Speicher_Entladung", &CONFIG::S_maxSpeicherEntladung},
    {"Maximaler_Bezug_Ladung", &CONFIG::S_maxBezug},
    {"TimerBezugLaden", &CONFIG::S_timerBezug},
    {"MaxLadeStrom", &CONFIG::S_maxLadeStrom},
    {"FailsafeTimeout", &CONFIG::S_failsafeTimeout},
    {"FailsafeStrom", &CONFIG::S_failsafeStrom},
    {"Vollbild", &CONFIG::S_Vollbild},
};

// Same order as kConfigLines indices 13 to 20; start is what ConvertControlParameters uses for an
// empty text, and what FillEmptyControlParameters writes back while the control still holds it.
const ControlParameter kControlParameters[8] = {
    {&CONFIG::S_initBilanz, &cRegelung::initBilanz, 3400},
    {&CONFIG::S_Ladebilanz, &cRegelung::Ladebilanz, 100},
    {&CONFIG::S_maxSpeicherEntladung, &cRegelung::maxSpeicherEntladung, 0},
    {&CONFIG::S_maxBezug, &cRegelung::maxBezug, 200},
    {&CONFIG::S_timerBezug, &cRegelung::timerBezug, 30},
    {&CONFIG::S_maxLadeStrom, &cRegelung::maxLadeStrom, 32000},
    {&CONFIG::S_failsafeTimeout, &cRegelung::failsafeTimeout, 600},
    {&CONFIG::S_failsafeStrom, &cRegelung::failsafeStrom, 6000},
};

namespace {
// The text without surrounding blanks, tabs and line ends (a CR left by an editor).
wxString Trimmed(wxString text) { return text.Trim(true).Trim(false); }
}  // namespace

void ConvertControlParameters(const CONFIG& c, cRegelung& r) {
    r.nurSonne = Trimmed(c.S_nurSonne) == "1";
    for (const ControlParameter& p : kControlParameters) {
        const wxString& text = c.*(p.text);
        // Emptiness is judged on the trimmed text, but LeadingDouble gets the raw one and skips
        // leading blanks itself; a non-empty text without a number, such as "aus", gives 0, not
        // the start value.
        r.*(p.value) = Trimmed(text).empty() ? p.start : LeadingDouble(text);
    }
}

void FillEmptyControlParameters(CONFIG& c, const cRegelung& r) {
    if (Trimmed(c.S_nurSonne).empty()) c.S_nurSonne = r.nurSonne ? "1" : "0";
    for (const ControlParameter& p : kControlParameters)
        if (Trimmed(c.*(p.text)).empty()) c.*(p.text) = IntText(r.*(p.value));
}

void ParseConfigLines(const std::string& bytes, CONFIG& c) {
    // A file from before the "Vollbild" line has 21 lines: the window starts as a normal window.
    const std::vector<wxString> lines = DecodeLines(bytes);
    for (size_t n = 0; n < kConfigLineCount; ++n) {
        // Characters, not bytes: "Solarzähler" is 11 characters (12 UTF-8 bytes), so skip is 12
        // and the value starts right after the "=".
        const size_t skip = wxString::FromUTF8(kConfigLines[n].key).length() + 1;
        const wxString line = n < lines.size() ? lines[n] : wxString();
        // A line exactly as long as skip, such as "Wallbox=", also gives an empty value.
        c.*(kConfigLines[n].field) = line.length() > skip ? line.Mid(skip) : wxString();
    }
}
