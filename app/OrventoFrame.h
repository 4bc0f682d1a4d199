// The main window: live values, the direct controls, menus, status bar and the measurement timer.
#pragma once
#include "CONFIG.h"
#include "Datensatz.h"
#include "cRegelung.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

// One class with many duties; its member functions live in one source file per concern:
// construction (app/OrventoFrame.cpp), start-up and shut-down (app/OrventoFrame_Startup.cpp),
// the control's snapshots (app/OrventoFrame_Snapshot.cpp), the direct controls
// (app/OrventoFrame_Controls.cpp), the configuration file (config/OrventoFrame_Config.cpp), the
// setup dialogs (config/OrventoFrame_Setup.cpp), the last vehicle (config/OrventoFrame_LastCar.cpp),
// fullscreen and the window on small screens (app/OrventoFrame_Vollbild.cpp),
// the station window (devices/OrventoFrame_Wallbox.cpp), the log viewers
// (logging/OrventoFrame_Logs.cpp) and the history chart (logging/OrventoFrame_Grafik.cpp).
struct Snapshot;
class RemoteAccess;
class cAuto;
class cRegelung;

class OrventoFrame : public wxFrame {
public:
    // The configuration as the user entered it (config/CONFIG.h).
    using CONFIG = ::CONFIG;
    static CONFIG config;

    OrventoFrame(wxWindow* parent, wxWindowID id = -1);
    virtual ~OrventoFrame();
    // Start-up: configuration, last vehicle, pictures, then the control thread. With
    // startControlThread false the calling thread plays the control thread (tests, the
    // screenshots): it sends the start-up sequence itself and drives cycles with RunCycleHere.
    virtual void OnInit(bool startControlThread = true);
    // Ends the control: the thread (or the caller playing it) sends the shut-down sequence and
    // closes the session. Safe to call more than once.
    void StopControl();

    CONFIG GetConfig();
    bool WriteConfig();
    wxString AddEntry(wxString key, wxString value);
    void GetlastCar();
    // The device names of the configuration in the status bar's fields 0 to 5.
    void ShowDeviceNames();
    // The control's parameters as the window last saw them.
    cRegelung ShownRegelung() const;

    bool nurSonne = false;
    wxBitmap ModusButton;

    // Every control of the main screen ends by this height of the client area.
    static constexpr int kLayoutBottom = 356;
    // Set before OnInit: start fullscreen whatever "Config.cfg" says (`orvento --vollbild`).
    bool startVollbild = false;
    // Fullscreen without borders, menu and status bar kept; false: back to a normal window.
    void SetVollbild(bool on);
    // At start: fullscreen when asked for, otherwise FitOnScreen.
    void ApplyStartView();
    // A window that does not fit its display (a 7-inch panel, or Wayland, where a program
    // cannot place its windows) is maximized, so the desktop fits it between its panels.
    void FitOnScreen();
    // Places the text whose place depends on the font's widths (after construction, and
    // again at start-up).
    void FollowFont();

    // Identifiers, allocated at program start in a fixed order (app/OrventoFrame.cpp).
    static const long TIMER_ID;
    static const long ID_STATICTEXT1, ID_STATICTEXT2, ID_STATICTEXT9, ID_STATICTEXT10,
        ID_STATICTEXT11, ID_STATICTEXT12, ID_STATICTEXT13, ID_STATICTEXT14, ID_STATICTEXT15,
        ID_STATICTEXT16, ID_STATICTEXT17, ID_STATICTEXT18, ID_STATICTEXT19, ID_STATICTEXT22,
        ID_STATICTEXT23, ID_STATICTEXT3, ID_STATICTEXT24, ID_STATICTEXT25, ID_STATICTEXT26,
        ID_STATICTEXT27, ID_STATICTEXT28, ID_BITMAPBUTTON1, ID_SLIDER1, ID_STATICTEXT30,
        ID_STATICTEXT31, ID_STATICTEXT32, ID_STATICTEXT29, ID_STATICTEXT33, ID_STATICTEXT34,
        ID_STATICTEXT35, ID_STATICTEXT36, ID_STATICTEXT37, ID_BITMAPBUTTON2, ID_BITMAPBUTTON3,
        ID_STATICTEXT38, ID_STATICTEXT39, ID_LadestandAuto, ID_STATICTEXT40, ID_SPINCTRL1,
        ID_CHECKBOX1, ID_CHECKBOX2, ID_STATICTEXT4, ID_STATICTEXT5, ID_STATICTEXT6,
        ID_SLIDERspeicherMinimum, ID_TimerTitel, ID_TimerTarget, ID_Countdown, idMenuQuit,
        ID_MenuHardware, ID_MenuRegelung, ID_Wallbox, ID_Grafik, ID_Log, ID_LogErr,
        ID_LogSesion, idMenuAbout, ID_STATUSBAR1, ID_MenuFernzugriff, ID_Rueckblick,
        ID_MenuVollbild;

    // Controls of the main screen.
    wxStaticText* StaticText1 = nullptr;
    wxBitmapButton* m_Modus = nullptr;
    wxBitmapButton* m_setuptimer = nullptr;
    wxBitmapButton* m_autosetup = nullptr;
    wxStaticText* m_Fahrzeug = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxStaticText* m_sessionStatus = nullptr;
    wxStaticText* StaticText9 = nullptr;
    wxStaticText* m_sessionStart = nullptr;
    wxStaticText* StaticText10 = nullptr;
    wxStaticText* m_sessionEnde = nullptr;
    wxStaticText* StaticText15 = nullptr;
    wxStaticText* m_dauer = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxStaticText* m_geladeneW = nullptr;
    wxStaticText* StaticText17 = nullptr;
    wxStaticText* StaticText16 = nullptr;
    wxStaticText* m_Oeko = nullptr;
    wxStaticText* StaticText19 = nullptr;
    wxStaticText* StaticText24 = nullptr;
    wxStaticText* m_LadestandAuto = nullptr;
    wxStaticText* StaticText11 = nullptr;
    wxStaticText* m_avLeistung = nullptr;
    wxStaticText* StaticText18 = nullptr;
    wxStaticText* mCountdown = nullptr;
    wxStaticText* m_schreibHinweis = nullptr;  // a failed write, in red; hidden when none
    void ShowWriteNotice();
    wxStaticText* StaticText12 = nullptr;
    wxStaticText* m_releasedLeistung = nullptr;
    wxStaticText* m_freigegebenEinheit = nullptr;
    wxStaticText* StaticText13 = nullptr;
    wxStaticText* m_currLeistung = nullptr;
    wxStaticText* StaticText22 = nullptr;
    wxStaticText* mTimerTitel = nullptr;
    wxStaticText* mTimerTarget = nullptr;
    wxStaticText* StaticText20 = nullptr;
    wxStaticText* m_SliederValue = nullptr;
    wxSlider* m_maxLeistung_Slider = nullptr;
    wxStaticText* m_minimaleLeistungUser = nullptr;
    wxStaticText* StaticText21 = nullptr;
    wxStaticText* m_maximaleLeistungUser = nullptr;
    wxStaticText* StaticText23 = nullptr;
    wxCheckBox* m_speicherFirst = nullptr;
    wxCheckBox* m_speicher2Car = nullptr;
    wxStaticText* StaticTextBeschriftungSpeicherMinimum = nullptr;
    wxStaticText* speicherMinimumValue = nullptr;
    wxStaticText* StaticTextSpeicherMinimumProzent = nullptr;
    wxSlider* SliderSpeicherMinimum = nullptr;
    wxStaticText* StaticText25 = nullptr;
    wxSpinCtrl* m_ladestandStart = nullptr;
    wxMenuBar* MenuBar1 = nullptr;
    wxMenu* Menu1 = nullptr;
    wxMenu* Menu3 = nullptr;
    wxMenu* Menu4 = nullptr;
    wxMenu* Menu2 = nullptr;
    wxMenuItem* MenuItem1 = nullptr;
    wxMenuItem* MenuItem3 = nullptr;
    wxMenuItem* MenuItem4 = nullptr;
    wxMenuItem* MenuItem5 = nullptr;
    wxMenuItem* MenuItem6 = nullptr;
    wxMenuItem* MenuItem7 = nullptr;
    wxMenuItem* MenuItem8 = nullptr;
    wxMenuItem* MenuItem9 = nullptr;
    wxMenuItem* MenuItem2 = nullptr;
    wxMenuItem* MenuItemFernzugriff = nullptr;
    wxMenu* MenuAnsicht = nullptr;
    wxMenuItem* MenuItemVollbild = nullptr;
    wxStatusBar* StatusBar = nullptr;

    // Menu commands.
    void OnQuit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnHardware(wxCommandEvent& event);
    void OnRegelung(wxCommandEvent& event);
    void OnFernzugriff(wxCommandEvent& event);  // remote/OrventoFrame_Remote.cpp
    void OnWallbox(wxCommandEvent& event);
    void OnGrafik(wxCommandEvent& event);
    void OnRueckblick(wxCommandEvent& event);  // logging/OrventoFrame_Rueckblick.cpp
    void OnLog(wxCommandEvent& event);
    void OnLogErr(wxCommandEvent& event);
    void OnLogSession(wxCommandEvent& event);
    // View → Vollbild: fullscreen on or off, kept in "Config.cfg" for the next start.
    void OnVollbild(wxCommandEvent& event);
    // Escape leaves fullscreen (for this run; the menu entry changes the setting).
    void OnCharHook(wxKeyEvent& event);
    // The write notice at the foot of the client area, whatever its height.
    void OnSize(wxSizeEvent& event);

    // The control thread's snapshots and the parts of the window refresh (app/OrventoFrame_Snapshot.cpp).
    void OnSnapshot(wxThreadEvent& event);
    void ShowSnapshot(const Snapshot& s);
    void ShowPlantStatus(const Snapshot& s);
    void ShowPowerAndSession(const Snapshot& s);
    void ShowChargeLevel(const cAuto& Auto, double geladeneW, int32_t Vorladung);
    void ShowControlsAndPictures(const Snapshot& s);
    void ShowTimers(const Snapshot& s);
    // Shows a new warning the control left, without holding up the next cycles.
    void ShowControlWarning(const Snapshot& s);
    // One control cycle on the calling thread and its snapshot shown: for tests and the
    // screenshots, while the control thread is not running.
    void RunCycleHere();
    // Hands a choice to the control thread (run at the start of its next run); the number of
    // the message, as the snapshots count the ones applied.
    uint64_t Tell(std::function<void()> message);

    // The direct controls of the main screen.
    void Onm_ModusClick(wxCommandEvent& event);
    void Onm_maxLeistung_SliderCmdScroll(wxScrollEvent& event);
    void Onm_autosetupClick(wxCommandEvent& event);
    void Onm_ladestandStartChange(wxSpinEvent& event);
    void Onm_setuptimerClick(wxCommandEvent& event);
    void Onm_speicherFirstClick(wxCommandEvent& event);
    void Onm_speicher2CarClick(wxCommandEvent& event);
    void OnSliderSpeicherMinimumCmdScroll(wxScrollEvent& event);

private:
    // Shows or hides the four battery-threshold controls together.
    void ShowThresholdControls(bool show);

    uint64_t shownCycles = 0;   // the snapshot shown last
    uint64_t shownWrites = 0;   // WriteStatus::Changes() when the notice was last shown
    uint64_t shownHinweis = 0;  // the control's warning shown last
    uint64_t lastPosted = 0;    // the window's newest message to the control
    bool controlHere = false;   // the caller plays the control thread (OnInit(false))
    // The window's latest choices that the control may not have applied yet: the vehicle, and
    // the control parameters of the setup dialog, with the numbers of their messages.
    Datensatz chosenVehicle;
    uint64_t vehiclePosted = 0;
    cRegelung chosenParameters;
    uint64_t parametersPosted = 0;
    // The remote view (MQTT, status page): started with the control thread, fed by its
    // snapshots, its commands queued for the control's next run.
    std::unique_ptr<RemoteAccess> remote;
    void StartRemote();

    wxDECLARE_EVENT_TABLE();
};
