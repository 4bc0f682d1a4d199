// Start-up and shut-down of the main window.
#include "Globals.h"
#include "NET.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "Pictures.h"
#include "StatusFields.h"
#include <wx/intl.h>

void OrventoFrame::OnInit() {
    Session.status = 0;
    Session.newtime = 0;
    Session.oldtime = 0;
    Session.Summenspannung = 230;
    Session.Ladungcount = 0;
    Session.Bezugcount = 0;
    Solar.Errorcount = WR.Errorcount = Haus.Errorcount = Netz.Errorcount = 0;
    WallboxV.Errorcount = 0;

    // Each field as wide as its longest text ("Speicher: unbekannt"), the clock takes the rest.
    FitStatusFields(StatusBar);

    Regelung.initBilanz = 3400;
    Regelung.Ladebilanz = 100;
    Regelung.maxBezug = 200;
    Regelung.maxLadeStrom = 32000;
    Regelung.timerBezug = 30;
    Regelung.failsafeTimeout = 600;
    Regelung.failsafeStrom = 6000;

    Regelung.speicherFirst = true;
    m_speicherFirst->SetValue(true);
    Regelung.speicher2Car = false;
    m_speicher2Car->SetValue(false);
    Regelung.speicherMinimum = 100;
    SliderSpeicherMinimum->SetValue(100);
    speicherMinimumValue->SetLabel(_T("100"));
    SliderSpeicherMinimum->Show();
    speicherMinimumValue->Show();
    StaticTextSpeicherMinimumProzent->Show();
    StaticTextBeschriftungSpeicherMinimum->Hide();

    Session.Startzeit = 0;
    Session.Endzeit = 0;
    Session.Phasen = -1;
    Session.NetzTimerKeinBezug = 60;

    if (!GetConfig().status) {
        // No usable "Config.cfg": the hardware setup runs before anything is measured.
        wxCommandEvent hardware(wxEVT_COMMAND_MENU_SELECTED, ID_MenuHardware);
        ProcessWindowEvent(hardware);
    }
    GetlastCar();
    nurSonne = Regelung.nurSonne;

    Sonne_bmp = LoadPicture("sun.bmp");
    Netz_bmp = LoadPicture("Strommast.bmp");
    Sonne_Netz = LoadPicture("Sonne-Netz.bmp");
    Uhr_bmp = LoadPicture("Uhr.bmp");
    Auto_online_bmp = LoadPicture("auto_online.bmp");
    Auto_offline_bmp = LoadPicture("auto_offline.bmp");
    Auto_ladend_bmp = LoadPicture("auto_ladend.bmp");
    m_autosetup->SetBitmap(Auto_offline_bmp);
    m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);

    m_maxLeistung_Slider->SetValue(TruncInt(Regelung.maxLadeStrom));

    NET net;
    net.SendCMDWallbox(_T("Anzeige Online"));
    net.SendCMDWallbox(_T("failsafe"));
    net.SendCMDWallbox(_T("disable"));

    m_timer = new wxTimer(this, TIMER_ID);
    clogg.LogEntry(_("Programm gestartet"));
    m_timer->Start(2000, wxTIMER_CONTINUOUS);
}

OrventoFrame::~OrventoFrame() {
    // No cycle may run while the station is put back into its safe state.
    if (m_timer) m_timer->Stop();
    NET net;
    net.SendCMDWallbox(_T("Anzeige Offline"));
    Regelung.failsafeTimeout = 0;  // a timeout of 0 switches the station's failsafe off
    net.SendCMDWallbox(_T("failsafe"));
    net.SendCMDWallbox(_T("enable"));
    net.SendCMDWallbox(_T("Stop"));
    clogg.LogEntry(_("Programmende"));
    delete m_timer;
}
