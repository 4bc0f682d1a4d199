// The plant configuration as the user entered it: one text per role, address and parameter.
#pragma once
#include <wx/string.h>

// Kept as text, as "Config.cfg" holds it; the control converts the parameters when it takes a
// copy. Needs no window: the control, the devices and the replay use it without the toolkit's
// window classes (the main window knows it as OrventoFrame::CONFIG).
class CONFIG {
public:
    wxString S_Wechselrichter;
    wxString S_Solarzaehler;
    wxString S_Hauszaehler;
    wxString S_Netzzaehler;
    wxString S_Wallbox;
    wxString S_Wallboxzaehler;
    wxString S_Speicher;  // never loaded, never stored
    wxString S_WechselrichterIp;
    wxString S_SolarzaehlerIp;
    wxString S_HauszaehlerIp;
    wxString S_NetzzaehlerIp;
    wxString S_WallboxIp;
    wxString S_WallboxzaehlerIp;
    wxString S_nurSonne;
    wxString S_initBilanz;
    wxString S_Ladebilanz;
    wxString S_maxSpeicherEntladung;
    wxString S_maxBezug;
    wxString S_maxLadeStrom;
    wxString S_timerBezug;
    wxString S_failsafeTimeout;
    wxString S_failsafeStrom;
    // "1": the main window starts fullscreen (a wall display); kept after the 21 lines of the
    // plant, where a reader that knows only those ignores it.
    wxString S_Vollbild;
    bool status = false;  // true once "Config.cfg" has been read in this run
};
