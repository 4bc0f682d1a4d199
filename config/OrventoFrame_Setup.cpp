// Menu handlers of the hardware and control setup dialogs.
#include "Globals.h"
#include "NET.h"
#include "NumberText.h"
#include "OrventoFrame.h"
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

// Configuration keys of the control parameters and their fields, in the order they are copied.
const struct {
    const char* key;  // UTF-8
    wxString OrventoFrame::CONFIG::*field;
} kRegelung[] = {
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

void ConvertIntoRegelung(const OrventoFrame::CONFIG& c) {
    Regelung.initBilanz = LeadingDouble(c.S_initBilanz);
    Regelung.Ladebilanz = LeadingDouble(c.S_Ladebilanz);
    Regelung.maxSpeicherEntladung = LeadingDouble(c.S_maxSpeicherEntladung);
    Regelung.maxBezug = LeadingDouble(c.S_maxBezug);
    Regelung.timerBezug = LeadingDouble(c.S_timerBezug);
    Regelung.maxLadeStrom = LeadingDouble(c.S_maxLadeStrom);
    Regelung.failsafeTimeout = LeadingDouble(c.S_failsafeTimeout);
    Regelung.failsafeStrom = LeadingDouble(c.S_failsafeStrom);
    Regelung.nurSonne = c.S_nurSonne == "1";
}
}  // namespace

void OrventoFrame::OnHardware(wxCommandEvent&) {
    SetupDlg dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    if (dialog.ShowModal() != wxID_OK) return;

    for (const auto& row : kHardware) config.*(row.field) = dialog.Exchange(row.name);
    StatusBar->SetStatusText(config.S_Solarzaehler, 0);
    StatusBar->SetStatusText(config.S_Hauszaehler, 1);
    StatusBar->SetStatusText(config.S_Wechselrichter, 2);
    StatusBar->SetStatusText(config.S_Netzzaehler, 3);
    StatusBar->SetStatusText(config.S_Wallbox, 4);
    StatusBar->SetStatusText(config.S_Speicher, 5);
    WriteConfig();
    Solar.Errorcount = WR.Errorcount = Haus.Errorcount = Netz.Errorcount = 0;
    WallboxV.Errorcount = 0;
}

void OrventoFrame::OnRegelung(wxCommandEvent&) {
    SetupRegelung dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog.OnInit();
    if (dialog.ShowModal() != wxID_OK) return;

    // The texts are kept exactly as typed; the conversion below takes their leading numbers.
    for (const auto& row : kRegelung)
        config.*(row.field) = dialog.Exchange(wxString::FromUTF8(row.key));
    WriteConfig();
    ConvertIntoRegelung(config);

    nurSonne = Regelung.nurSonne;
    m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);
    // The station builds its failsafe from the new timeout and current; a station that cannot
    // be reached keeps the values in the program and the file all the same.
    NET().SendCMDWallbox(_T("failsafe"));
}
