// The configuration file "Config.cfg": loading, writing, and one line's text.
#include "ConfigLines.h"
#include "Globals.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "SaveFailure.h"
#include "TextFiles.h"
#include <wx/filefn.h>
#include <wx/intl.h>

namespace {
const char kFileName[] = "Config.cfg";
}  // namespace

OrventoFrame::CONFIG OrventoFrame::GetConfig() {
    config.status = false;
    std::string bytes;
    if (!wxFileExists(kFileName) || !ReadWholeFile(kFileName, bytes)) return config;

    // A short file counts as loaded and its absent lines give empty values, like lines shorter
    // than their key: the user finds the devices that were there preset in the setup dialog and
    // can complete the rest, and an empty parameter loads as its start value.
    ParseConfigLines(bytes, config);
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
