// Start-up and shut-down of the main window.
#include "WindowState.h"
#include "ControlThread.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "RemoteAccess.h"
#include "Pictures.h"
#include "StatusFields.h"
#include <wx/intl.h>

void OrventoFrame::OnInit(bool startControlThread) {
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
    FollowFont();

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
    Session.NetzTimerKeinBezug = 120;  // s

    if (!GetConfig().status) {
        // The window fits the screen before the dialog opens on it; fullscreen only comes
        // afterwards, since a Wayland desktop may keep a dialog below a fullscreen window.
        FitOnScreen();
        // No usable "Config.cfg": the hardware setup runs before anything is measured.
        wxCommandEvent hardware(wxEVT_COMMAND_MENU_SELECTED, ID_MenuHardware);
        ProcessWindowEvent(hardware);
    }
    ApplyStartView();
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
    SliderValue = m_maxLeistung_Slider->GetValue();
    Anlagenkonfig = config;

    if (!startControlThread) {
        controlHere = true;
        Steuerung.ApplyMessages();
        ControlThread::StartSequence();
        Steuerung.Publish();
        return;
    }
    StartRemote();
    // From here on the records belong to the control thread; it sends the start-up sequence
    // and logs the start, then runs every 2000 ms.
    Steuerung.Start([this] { wxQueueEvent(this, new wxThreadEvent(wxEVT_THREAD, TIMER_ID)); });
}

void OrventoFrame::StopControl() {
    if (!controlHere) {
        Steuerung.Stop();
        // After the control's last snapshot (the session closed); "offline" goes out last.
        if (remote) remote->Stop();
        return;
    }
    controlHere = false;
    Steuerung.ApplyMessages();
    ControlThread::ShutdownSequence();
    Regelung.LetzterLauf();
}

OrventoFrame::~OrventoFrame() {
    // Closing through OnClose has stopped it already; a window deleted without closing (tests)
    // must not leave the control running behind it either.
    StopControl();
}
