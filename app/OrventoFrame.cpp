// Construction of the main window, its identifiers, "Quit" and "About".
#include "OrventoFrame.h"
#include "RemoteAccess.h"
#include "ControlThread.h"
#include "Grafik.h"
#include "Pictures.h"
#include "ScreenPlacement.h"
#include "TouchStyle.h"
#include <algorithm>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

OrventoFrame::CONFIG OrventoFrame::config;

// Allocated in this order at program start; the chart's timer comes second.
const long OrventoFrame::TIMER_ID = wxNewId();
const long Grafik::TIMER_ID = wxNewId();
const long OrventoFrame::ID_STATICTEXT1 = wxNewId();
const long OrventoFrame::ID_STATICTEXT2 = wxNewId();
const long OrventoFrame::ID_STATICTEXT9 = wxNewId();
const long OrventoFrame::ID_STATICTEXT10 = wxNewId();
const long OrventoFrame::ID_STATICTEXT11 = wxNewId();
const long OrventoFrame::ID_STATICTEXT12 = wxNewId();
const long OrventoFrame::ID_STATICTEXT13 = wxNewId();
const long OrventoFrame::ID_STATICTEXT14 = wxNewId();
const long OrventoFrame::ID_STATICTEXT15 = wxNewId();
const long OrventoFrame::ID_STATICTEXT16 = wxNewId();
const long OrventoFrame::ID_STATICTEXT17 = wxNewId();
const long OrventoFrame::ID_STATICTEXT18 = wxNewId();
const long OrventoFrame::ID_STATICTEXT19 = wxNewId();
const long OrventoFrame::ID_STATICTEXT22 = wxNewId();
const long OrventoFrame::ID_STATICTEXT23 = wxNewId();
const long OrventoFrame::ID_STATICTEXT3 = wxNewId();
const long OrventoFrame::ID_STATICTEXT24 = wxNewId();
const long OrventoFrame::ID_STATICTEXT25 = wxNewId();
const long OrventoFrame::ID_STATICTEXT26 = wxNewId();
const long OrventoFrame::ID_STATICTEXT27 = wxNewId();
const long OrventoFrame::ID_STATICTEXT28 = wxNewId();
const long OrventoFrame::ID_BITMAPBUTTON1 = wxNewId();
const long OrventoFrame::ID_SLIDER1 = wxNewId();
const long OrventoFrame::ID_STATICTEXT30 = wxNewId();
const long OrventoFrame::ID_STATICTEXT31 = wxNewId();
const long OrventoFrame::ID_STATICTEXT32 = wxNewId();
const long OrventoFrame::ID_STATICTEXT29 = wxNewId();
const long OrventoFrame::ID_STATICTEXT33 = wxNewId();
const long OrventoFrame::ID_STATICTEXT34 = wxNewId();
const long OrventoFrame::ID_STATICTEXT35 = wxNewId();
const long OrventoFrame::ID_STATICTEXT36 = wxNewId();
const long OrventoFrame::ID_STATICTEXT37 = wxNewId();
const long OrventoFrame::ID_BITMAPBUTTON2 = wxNewId();
const long OrventoFrame::ID_BITMAPBUTTON3 = wxNewId();
const long OrventoFrame::ID_STATICTEXT38 = wxNewId();
const long OrventoFrame::ID_STATICTEXT39 = wxNewId();
const long OrventoFrame::ID_LadestandAuto = wxNewId();
const long OrventoFrame::ID_STATICTEXT40 = wxNewId();
const long OrventoFrame::ID_SPINCTRL1 = wxNewId();
const long OrventoFrame::ID_CHECKBOX1 = wxNewId();
const long OrventoFrame::ID_CHECKBOX2 = wxNewId();
const long OrventoFrame::ID_STATICTEXT4 = wxNewId();
const long OrventoFrame::ID_STATICTEXT5 = wxNewId();
const long OrventoFrame::ID_STATICTEXT6 = wxNewId();
const long OrventoFrame::ID_SLIDERspeicherMinimum = wxNewId();
const long OrventoFrame::ID_TimerTitel = wxNewId();
const long OrventoFrame::ID_TimerTarget = wxNewId();
const long OrventoFrame::ID_Countdown = wxNewId();
const long OrventoFrame::idMenuQuit = wxNewId();
const long OrventoFrame::ID_MenuHardware = wxNewId();
const long OrventoFrame::ID_MenuRegelung = wxNewId();
const long OrventoFrame::ID_Wallbox = wxNewId();
const long OrventoFrame::ID_Grafik = wxNewId();
const long OrventoFrame::ID_Rueckblick = wxNewId();
const long OrventoFrame::ID_Log = wxNewId();
const long OrventoFrame::ID_LogErr = wxNewId();
const long OrventoFrame::ID_LogSesion = wxNewId();
const long OrventoFrame::idMenuAbout = wxNewId();
const long OrventoFrame::ID_STATUSBAR1 = wxNewId();
const long OrventoFrame::ID_MenuFernzugriff = wxNewId();
const long OrventoFrame::ID_MenuVollbild = wxNewId();

// The control thread's wake-up after each snapshot arrives as a thread event with TIMER_ID.
wxBEGIN_EVENT_TABLE(OrventoFrame, wxFrame)
    EVT_THREAD(TIMER_ID, OrventoFrame::OnSnapshot)
    EVT_CLOSE(OrventoFrame::OnClose)
wxEND_EVENT_TABLE()

namespace {
wxStaticText* Text(wxWindow* parent, long id, const wxString& label, int x, int y,
                   wxSize size = wxDefaultSize) {
    return new wxStaticText(parent, id, label, wxPoint(x, y), size, 0);
}

wxBitmapButton* PictureButton(wxWindow* parent, long id, const wxString& file, int x, int y) {
    // A missing picture leaves the button blank, with its line in the error log.
    return new wxBitmapButton(parent, id, LoadPicture(file), wxPoint(x, y), wxSize(160, 160),
                              wxBU_AUTODRAW);
}
}  // namespace

OrventoFrame::OrventoFrame(wxWindow* parent, wxWindowID id) {
    Create(parent, id, _("Pellumo"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
           _T("wxID_ANY"));
    SetClientSize(wxSize(800, 440));

    // Three columns below a band of three picture buttons: the charging power and the battery
    // rules on the left, the powers and the battery threshold in the middle, the session and the
    // car's battery on the right. Everything a finger operates is at least kTouchTarget high,
    // and all of it ends by kLayoutBottom, so it stays on an 800 x 480 panel also when a
    // desktop panel and a title bar take their share.
    StaticText1 = Text(this, ID_STATICTEXT1, _("Pellumo"), 312, 2);
    StaticText1->SetFont(wxFont(26, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL,
                                wxFONTWEIGHT_NORMAL, false, _T("Serif")));
    // Sized for the large face; GTK applies the font only later, so measure the text itself.
    StaticText1->SetSize(StaticText1->GetTextExtent(StaticText1->GetLabel()) + wxSize(4, 4));
    m_Modus = PictureButton(this, ID_BITMAPBUTTON1, _T("sun.bmp"), 0, 0);
    m_setuptimer = PictureButton(this, ID_BITMAPBUTTON3, _T("Timer_setup.bmp"), 320, 48);
    m_autosetup = PictureButton(this, ID_BITMAPBUTTON2, _T("auto_ladend.bmp"), 640, 0);
    m_Fahrzeug = Text(this, ID_STATICTEXT38, _("Label"), 648, 8);
    StaticText2 = Text(this, ID_STATICTEXT2, _("Session"), 640, 164);
    m_sessionStatus = Text(this, ID_STATICTEXT9, _("Status?"), 704, 164);
    StaticText9 = Text(this, ID_STATICTEXT10, _("Start"), 632, 184);
    m_sessionStart = Text(this, ID_STATICTEXT11, _("12:00 01-01-2000"), 672, 184);
    StaticText10 = Text(this, ID_STATICTEXT12, _("Ende"), 624, 204);
    m_sessionEnde = Text(this, ID_STATICTEXT13, _("12:00 01-01-2000"), 672, 204);
    StaticText15 = Text(this, ID_STATICTEXT22, _("Dauer"), 624, 224);
    m_dauer = Text(this, ID_STATICTEXT23, _("9999999:00"), 672, 224);
    StaticText3 = Text(this, ID_STATICTEXT3, _("geladen:"), 608, 244);
    m_geladeneW = Text(this, ID_STATICTEXT24, _("100"), 672, 244);
    StaticText17 = Text(this, ID_STATICTEXT25, _("W/h"), 720, 244);
    StaticText16 = Text(this, ID_STATICTEXT26, _("Öko:"), 636, 264);
    m_Oeko = Text(this, ID_STATICTEXT27, _("l100"), 672, 264);
    StaticText19 = Text(this, ID_STATICTEXT28, _("%"), 712, 264);
    StaticText24 = Text(this, ID_STATICTEXT39, _("Ladezustand:"), 576, 284);
    m_LadestandAuto = Text(this, ID_LadestandAuto, _("Ladestand"), 680, 284);
    StaticText11 = Text(this, ID_STATICTEXT14, _("verfügbare Leistung"), 280, 228);
    m_avLeistung = Text(this, ID_STATICTEXT17, _("22000"), 428, 228);
    StaticText18 = Text(this, ID_STATICTEXT29, _("W"), 476, 228);
    mCountdown = Text(this, ID_Countdown, wxEmptyString, 508, 228);
    // A write that failed (a full or read-only card) says so in red across the window's foot
    // (placed by PlaceWriteNotice as the window's height allows).
    m_schreibHinweis = Text(this, wxID_ANY, wxEmptyString, 8, kLayoutBottom + 2, wxSize(784, -1));
    m_schreibHinweis->SetForegroundColour(wxColour(255, 0, 0));
    m_schreibHinweis->Hide();
    StaticText12 = Text(this, ID_STATICTEXT15, _("freigegebene Leistung"), 264, 248);
    m_releasedLeistung = Text(this, ID_STATICTEXT18, _("22000"), 428, 248, wxSize(46, 20));
    m_freigegebenEinheit = Text(this, ID_STATICTEXT33, _("W"), 476, 248);
    StaticText13 = Text(this, ID_STATICTEXT16, _("aktuelle Leistung"), 304, 268);
    m_currLeistung = Text(this, ID_STATICTEXT19, _("22000"), 428, 268);
    StaticText22 = Text(this, ID_STATICTEXT34, _("W"), 476, 268);
    mTimerTitel = Text(this, ID_TimerTitel, _("Timer: "), 304, 210);
    mTimerTarget = Text(this, ID_TimerTarget, wxEmptyString, 360, 210);
    StaticText20 = Text(this, ID_STATICTEXT30, _("Maximale Ladeleistung"), 8, 166);
    m_SliederValue = Text(this, ID_STATICTEXT37, _("Label"), 176, 166);
    m_maxLeistung_Slider =
        new wxSlider(this, ID_SLIDER1, 22000, 0, 22000, wxPoint(0, 184),
                     wxSize(256, kTouchSliderHeight), 0, wxDefaultValidator, _T("ID_SLIDER1"));
    MakeTouchSlider(m_maxLeistung_Slider);
    // A few pixels in from the window's edge, below the slider's left end.
    m_minimaleLeistungUser = Text(this, ID_STATICTEXT31, _("22000"), 4, 232);
    StaticText21 = Text(this, ID_STATICTEXT35, _("W"), 48, 232);
    m_maximaleLeistungUser = Text(this, ID_STATICTEXT32, _("22000"), 192, 232);
    StaticText23 = Text(this, ID_STATICTEXT36, _("W"), 240, 232);
    // The whole row of a check box takes the tap, not only its small box.
    m_speicherFirst = new wxCheckBox(this, ID_CHECKBOX1, _("Speicher zuerst laden"),
                                     wxPoint(0, 252), wxSize(256, kTouchTarget));
    m_speicher2Car = new wxCheckBox(this, ID_CHECKBOX2, _("Fahrzeug aus Speicher laden"),
                                    wxPoint(0, 298), wxSize(256, kTouchTarget));
    StaticTextBeschriftungSpeicherMinimum =
        Text(this, ID_STATICTEXT4, _("Mindest Speicherladung:"), 272, 290);
    speicherMinimumValue = Text(this, ID_STATICTEXT5, _("100"), 440, 290);
    StaticTextSpeicherMinimumProzent = Text(this, ID_STATICTEXT6, _("%"), 472, 290);
    SliderSpeicherMinimum = new wxSlider(this, ID_SLIDERspeicherMinimum, 25, 0, 100,
                                         wxPoint(264, 308), wxSize(176, kTouchSliderHeight), 0,
                                         wxDefaultValidator, _T("ID_SLIDERspeicherMinimum"));
    MakeTouchSlider(SliderSpeicherMinimum);
    SliderSpeicherMinimum->SetSelection(0, 100);
    SliderSpeicherMinimum->Hide();
    // The car's level at the start sits at the foot of the right column, below the car's
    // estimated level, its caption to its left.
    m_ladestandStart = new wxSpinCtrl(this, ID_SPINCTRL1, _T("0"), wxPoint(660, 310),
                                      wxSize(140, kTouchTarget), 0, 0, 100, 0,
                                      _T("ID_SPINCTRL1"));
    MakeTouchSpin(m_ladestandStart);
    m_ladestandStart->SetValue(_T("0"));
    StaticText25 = Text(this, ID_STATICTEXT40, _("Akkustand bei Ladebeginn%:"), 448, 324);
    FollowFont();

    MenuBar1 = new wxMenuBar();
    Menu1 = new wxMenu();
    MenuItem1 = new wxMenuItem(Menu1, idMenuQuit, _("Quit\tAlt-F4"), _("Quit the application"),
                               wxITEM_NORMAL);
    Menu1->Append(MenuItem1);
    MenuBar1->Append(Menu1, _("&File"));
    Menu3 = new wxMenu();
    MenuItem3 = new wxMenuItem(Menu3, ID_MenuHardware, _("Hardware"), wxEmptyString);
    Menu3->Append(MenuItem3);
    MenuItem4 = new wxMenuItem(Menu3, ID_MenuRegelung, _("Regelung"), wxEmptyString);
    Menu3->Append(MenuItem4);
    MenuItemFernzugriff = new wxMenuItem(Menu3, ID_MenuFernzugriff, _("Fernzugriff"), wxEmptyString);
    Menu3->Append(MenuItemFernzugriff);
    MenuBar1->Append(Menu3, _("Setup"));
    Menu4 = new wxMenu();
    MenuItem5 = new wxMenuItem(Menu4, ID_Wallbox, _("Wallbox"), wxEmptyString);
    Menu4->Append(MenuItem5);
    MenuItem6 = new wxMenuItem(Menu4, ID_Grafik, _("Grafik"), wxEmptyString);
    Menu4->Append(MenuItem6);
    Menu4->Append(new wxMenuItem(Menu4, ID_Rueckblick, _(L"Rückblick"), wxEmptyString));
    MenuBar1->Append(Menu4, _("Module"));
    MenuAnsicht = new wxMenu();
    MenuItemVollbild = new wxMenuItem(MenuAnsicht, ID_MenuVollbild, _("Vollbild\tF11"),
                                      _("Fullscreen without borders; Escape leaves it"),
                                      wxITEM_CHECK);
    MenuAnsicht->Append(MenuItemVollbild);
    MenuBar1->Append(MenuAnsicht, _("View"));
    Menu2 = new wxMenu();
    MenuItem7 = new wxMenuItem(Menu2, ID_Log, _("EventLog"), wxEmptyString);
    Menu2->Append(MenuItem7);
    MenuItem8 = new wxMenuItem(Menu2, ID_LogErr, _("ErrorLog"), wxEmptyString);
    Menu2->Append(MenuItem8);
    MenuItem9 = new wxMenuItem(Menu2, ID_LogSesion, _("SessionLog"), wxEmptyString);
    Menu2->Append(MenuItem9);
    MenuItem2 = new wxMenuItem(Menu2, idMenuAbout, _("About\tF1"),
                               _("Show info about this application"), wxITEM_NORMAL);
    Menu2->Append(MenuItem2);
    MenuBar1->Append(Menu2, _("Help"));
    SetMenuBar(MenuBar1);

    StatusBar = new wxStatusBar(this, ID_STATUSBAR1, 0, _T("ID_STATUSBAR1"));
    const int widths[8] = {-10, -10, -10, -10, -10, 150, -10, -10};
    const int styles[8] = {wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL,
                           wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL, wxSB_NORMAL};
    StatusBar->SetFieldsCount(8, widths);
    StatusBar->SetStatusStyles(8, styles);
    SetStatusBar(StatusBar);
    // The menu and status bars take their room from the client area; the controls need 800 x 440.
    SetClientSize(wxSize(800, 440));
    // At the left edge, the height where the desktop put it, and all of it on a small display.
    MoveOntoScreen(this, wxPoint(0, GetPosition().y));

    Connect(ID_BITMAPBUTTON1, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(OrventoFrame::Onm_ModusClick));
    for (wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                             wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
                             wxEVT_SCROLL_CHANGED}) {
        Connect(ID_SLIDER1, type,
                wxScrollEventHandler(OrventoFrame::Onm_maxLeistung_SliderCmdScroll));
        Connect(ID_SLIDERspeicherMinimum, type,
                wxScrollEventHandler(OrventoFrame::OnSliderSpeicherMinimumCmdScroll));
    }
    Connect(ID_BITMAPBUTTON2, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(OrventoFrame::Onm_autosetupClick));
    Connect(ID_BITMAPBUTTON3, wxEVT_COMMAND_BUTTON_CLICKED,
            wxCommandEventHandler(OrventoFrame::Onm_setuptimerClick));
    Connect(ID_SPINCTRL1, wxEVT_COMMAND_SPINCTRL_UPDATED,
            wxSpinEventHandler(OrventoFrame::Onm_ladestandStartChange));
    Connect(ID_CHECKBOX1, wxEVT_COMMAND_CHECKBOX_CLICKED,
            wxCommandEventHandler(OrventoFrame::Onm_speicherFirstClick));
    Connect(ID_CHECKBOX2, wxEVT_COMMAND_CHECKBOX_CLICKED,
            wxCommandEventHandler(OrventoFrame::Onm_speicher2CarClick));
    Connect(idMenuQuit, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(OrventoFrame::OnQuit));
    Connect(ID_MenuHardware, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnHardware));
    Connect(ID_MenuRegelung, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnRegelung));
    Connect(ID_MenuFernzugriff, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnFernzugriff));
    Connect(ID_MenuVollbild, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnVollbild));
    Bind(wxEVT_CHAR_HOOK, &OrventoFrame::OnCharHook, this);
    Bind(wxEVT_SIZE, &OrventoFrame::OnSize, this);
    Connect(ID_Wallbox, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnWallbox));
    Connect(ID_Grafik, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(OrventoFrame::OnGrafik));
    Connect(ID_Rueckblick, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnRueckblick));
    Connect(ID_Log, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(OrventoFrame::OnLog));
    Connect(ID_LogErr, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(OrventoFrame::OnLogErr));
    Connect(ID_LogSesion, wxEVT_COMMAND_MENU_SELECTED,
            wxCommandEventHandler(OrventoFrame::OnLogSession));
    Connect(idMenuAbout, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(OrventoFrame::OnAbout));
}

void OrventoFrame::OnQuit(wxCommandEvent&) { Close(); }

void OrventoFrame::OnClose(wxCloseEvent&) {
    // The control thread has the station's last word: it finishes its run, sends the shut-down
    // sequence, closes and logs the session, and is joined before anything else goes.
    StopControl();
    // The chart, the station window or a log viewer would keep the program running without
    // any control: they go with the main window.
    for (wxWindow* window : wxTopLevelWindows)
        if (window != this) window->Destroy();
    Destroy();
}

void OrventoFrame::OnAbout(wxCommandEvent&) {
    wxMessageBox(_("Pellumo Version 1.0.0"), _("Welcome to..."), wxOK | wxCENTRE, this);
}
