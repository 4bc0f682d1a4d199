// Menu handlers of the hardware and control setup dialogs.
#include "ConfigLines.h"
#include "WindowState.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "ControlThread.h"
#include "SetupDlg.h"
#include "SetupRegelung.h"

namespace {
// Dialog names and the configuration fields they feed, in the order they are copied.
const struct {
    const char* name;
    wxString OrventoFrame::CONFIG::*field;
} kHardware[] = {
    {"m_SetupWechselrichter", &OrventoFrame::CONFIG::S_Wechselrichter},
    {"m_SetupSolarzaehler", &OrventoFrame::CONFIG::S_Solarzaehler},
    {"m_SetupHauszaehler", &OrventoFrame::CONFIG::S_Hauszaehler},
    {"m_SetupNetzzaehler", &OrventoFrame::CONFIG::S_Netzzaehler},
    {"m_SetupWallbox", &OrventoFrame::CONFIG::S_Wallbox},
    {"m_SetupWallboxzaehler", &OrventoFrame::CONFIG::S_Wallboxzaehler},
    {"m_SetupWechselrichterIp", &OrventoFrame::CONFIG::S_WechselrichterIp},
    {"m_SetupSolarzaehlerIp", &OrventoFrame::CONFIG::S_SolarzaehlerIp},
    {"m_SetupHauszaehlerIp", &OrventoFrame::CONFIG::S_HauszaehlerIp},
    {"m_SetupNetzzaehlerIp", &OrventoFrame::CONFIG::S_NetzzaehlerIp},
    {"m_SetupWallboxIp", &OrventoFrame::CONFIG::S_WallboxIp},
    {"m_SetupWallboxzaehlerIp", &OrventoFrame::CONFIG::S_WallboxzaehlerIp},
};

}  // namespace

void OrventoFrame::OnHardware(wxCommandEvent&) {
    SetupDlg dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    if (dialog.ShowModal() != wxID_OK) return;

    for (const auto& row : kHardware) config.*(row.field) = dialog.Exchange(row.name);
    // This dialog does not edit the control parameters; the file gets the ones in force, so that
    // a first start confirmed here alone does not store empty lines.
    FillEmptyControlParameters(config, ShownRegelung());
    ShowDeviceNames();
    WriteConfig();
    const CONFIG devices = config;
    Tell([devices] {
        Anlagenkonfig = devices;
        Solar.Errorcount = WR.Errorcount = Haus.Errorcount = Netz.Errorcount = 0;
        WallboxV.Errorcount = 0;
    });
}

cRegelung OrventoFrame::ShownRegelung() const {
    // The control's parameters, unless the setup's last OK has not reached it yet; the mode is
    // always the window's own, which follows the control once it has applied every choice.
    const Snapshot shown = Steuerung.Current();
    cRegelung parameters = shown.angewendet < parametersPosted ? chosenParameters : shown.Regelung;
    parameters.nurSonne = nurSonne;
    return parameters;
}

void OrventoFrame::OnRegelung(wxCommandEvent&) {
    SetupRegelung dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog.OnInit(ShownRegelung());
    if (dialog.ShowModal() != wxID_OK) return;

    // The texts are kept exactly as typed; the conversion below takes their leading numbers.
    for (int n = kFirstControlLine; n < 21; ++n)
        config.*(kConfigLines[n].field) = dialog.Exchange(wxString::FromUTF8(kConfigLines[n].key));
    WriteConfig();
    cRegelung converted = ShownRegelung();
    ConvertControlParameters(config, converted);
    nurSonne = converted.nurSonne;
    m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);
    chosenParameters = converted;

    const CONFIG parameters = config;
    parametersPosted = Tell([parameters] {
        ConvertControlParameters(parameters);
        // The station builds its failsafe from the new timeout and current; a station that
        // cannot be reached keeps the values in the program and the file all the same.
        NET().SendCMDWallbox(_T("failsafe"));
    });
}
