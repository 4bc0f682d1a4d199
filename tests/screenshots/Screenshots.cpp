// Draws every window and dialog of the program on the current display and saves a picture of
// the screen for each (ImageMagick's import), to look at them on small and large displays.
//   orvento_screenshots <output folder>     (run by scripts/screenshots under Xvfb)
// It works in a scratch folder with every device "Nicht vorhanden", so it sends nothing.
#include "FernzugriffDlg.h"
#include "Globals.h"
#include "Grafik.h"
#include "GrafikControl.h"
#include "OrventoApp.h"
#include "OrventoFrame.h"
#include "Rueckblick.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

namespace {
std::string outputDir;
std::string sourceDir = ORVENTO_SOURCE_DIR;

// Lets the toolkit draw for a moment (bounded in rounds and time).
void Settle(int milliseconds = 400) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < end; ++round) {
        wxTheApp->Yield(true);
        usleep(2000);
    }
}

void Shoot(const std::string& name) {
    Settle();
    const std::string command = "import -window root '" + outputDir + "/" + name + ".png'";
    if (std::system(command.c_str()) != 0) fprintf(stderr, "cannot save %s\n", name.c_str());
    else printf("%s/%s.png\n", outputDir.c_str(), name.c_str());
}

// Answers every modal dialog after its picture: our dialogs end with Cancel, the desktop's
// message boxes get their OK through GTK (they run GTK's own loop).
class ShootModal : public wxModalDialogHook {
public:
    std::string next;

protected:
    int Enter(wxDialog* dialog) override {
        const std::string name = next.empty() ? "dialog" : next;
        timer.Bind(wxEVT_TIMER, [this, dialog, name](wxTimerEvent&) { Answer(dialog, name); });
        timer.StartOnce(300);
        return wxID_NONE;  // show it
    }
    void Exit(wxDialog*) override { timer.Stop(); }

private:
    void Answer(wxDialog* dialog, const std::string& name) {
        Shoot(name);
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            using Respond = void (*)(void*, int);
            const auto respond =
                reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
            if (respond && box->GetHandle()) respond(box->GetHandle(), -5);  // GTK_RESPONSE_OK
            return;
        }
        dialog->EndModal(wxID_CANCEL);
    }
    wxTimer timer;
};

void Menu(OrventoFrame* frame, long id, wxEventType type = wxEVT_MENU) {
    wxCommandEvent event(type, id);
    frame->ProcessWindowEvent(event);
}

// The scratch folder: a configuration without devices, a catalogue, the pictures and logs.
void PrepareFolder() {
    char pattern[] = "/tmp/orvento-shots-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) exit(1);
    const std::string setup =
        "cp '" + sourceDir + "'/resources/*.bmp . && "
        "printf 'Wechselrichter=Nicht vorhanden\\nWallbox=Nicht vorhanden\\nNurSonne=1\\n' "
        "> Config.cfg && "
        "printf '%s\\n' 'ID.3 Pro/Kompakt/3//420/58/6/' 'e-Golf 2017/Kompakt/1//200/35/11/' "
        "> Fahrzeuge.cfg && printf 'ID.3 Pro\\n' > LastCar.cfg && "
        "printf '12-12-2026 07:00 Programm gestartet\\n12-12-2026 09:12 Fahrzeug verbunden\\n' "
        "> Event.log";
    if (std::system(setup.c_str()) != 0) exit(1);
    // Eight hours of energy records up to now, a sunny day with a car charging at noon.
    FILE* log = fopen("Energy.log", "w");
    const time_t now = time(nullptr);
    for (int minute = 480; log && minute > 0; --minute) {
        const time_t at = now - minute * 60;
        struct tm local {};
        localtime_r(&at, &local);
        char stamp[32];
        strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
        const double day = std::sin(3.14159 * (480 - minute) / 480.0);
        const int solar = int(7000 * day), house = 600, car = (minute < 300 && minute > 180) ? 4100 : 0;
        const int battery = (minute > 300) ? std::min(2500, solar - house) : -300;
        fprintf(log, "%s Solar: %d Netz: %d Batterie: %d Haus: %d Wallbox_P: %d Wallbox_Rel: %d\n",
                stamp, solar, house + car + battery - solar, battery, house, car, car);
    }
    if (log) fclose(log);
    // The car's session of those hours, for the review.
    FILE* csv = fopen("Sessions.csv", "w");
    char start[32], end[32];
    const time_t from = now - 300 * 60, to = now - 180 * 60;
    struct tm local {};
    strftime(start, sizeof start, "%Y-%m-%dT%H:%M:%S", localtime_r(&from, &local));
    strftime(end, sizeof end, "%Y-%m-%dT%H:%M:%S", localtime_r(&to, &local));
    if (csv) fprintf(csv, "Start,Ende,Dauer [s],Energie [Wh],Netzbezug [Wh],Oekobilanz [%%],"
                          "Fahrzeug,Modell\r\n%s,%s,7200,8200,0,100,ID.3 Pro,Kompakt\r\n", start, end);
    if (csv) fclose(csv);
}

// The status bar with the longest texts its fields can hold.
void LongestStatusTexts(OrventoFrame* frame) {
    const char* texts[8] = {"Solar: unbekannt",     "Haus: unbekannt", "WR: unbekannt",
                            "Netz: unbekannt",      "WB: timeout3",    "Speicher: unbekannt",
                            "100%",                 "23:59:59 28-12-2026"};
    for (int i = 0; i < 8; ++i) frame->StatusBar->SetStatusText(wxString::FromUTF8(texts[i]), i);
}

void ShootAll() {
    PrepareFolder();
    auto* frame = new OrventoFrame(nullptr, -1);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    frame->OnInit(false);  // the test plays the control thread
    frame->RunCycleHere();
    LongestStatusTexts(frame);
    const wxRect bar = frame->StatusBar->GetScreenRect();
    printf("main window %dx%d at %d,%d, client %dx%d, status bar %dx%d at %d,%d\n",
           frame->GetSize().x, frame->GetSize().y, frame->GetPosition().x,
           frame->GetPosition().y, frame->GetClientSize().x, frame->GetClientSize().y,
           bar.width, bar.height, bar.x, bar.y);
    printf("status font %d pt\n", frame->StatusBar->GetFont().GetPointSize());
    Shoot("main");
    // As on a wall display (needs a window manager: scripts/screenshots starts openbox); the
    // dialogs below open over the fullscreen window.
    frame->SetVollbild(true);
    Settle(800);
    printf("fullscreen: client %dx%d, status bar at %d\n", frame->GetClientSize().x,
           frame->GetClientSize().y, frame->StatusBar->GetScreenRect().y);
    Shoot("main_vollbild");

    ShootModal modal;
    modal.Register();
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"SetupDlg", [&] { Menu(frame, OrventoFrame::ID_MenuHardware); }},
        {"SetupRegelung", [&] { Menu(frame, OrventoFrame::ID_MenuRegelung); }},
        {"Autoauswahl", [&] { Menu(frame, OrventoFrame::ID_BITMAPBUTTON2, wxEVT_BUTTON); }},
        {"ChargeTimer", [&] { Menu(frame, OrventoFrame::ID_BITMAPBUTTON3, wxEVT_BUTTON); }},
        {"About", [&] { Menu(frame, OrventoFrame::idMenuAbout); }},
        {"FernzugriffDlg", [&] {
             Fernzugriff settings;
             settings.MqttServer = "127.0.0.1";
             settings.Fernsteuerung = 1;
             settings.HttpPort = 8080;
             EditFernzugriff(frame, settings);
         }},
        {"ChargeTimerWarning", [&] {
             Session.TimerStarted = true;
             WallboxV.AutoVerbunden = true;
             Auto.Daten.maxLadedauer = 0;
             Regelung.regeln();
             // Back to no vehicle and no session for the windows that follow.
             WallboxV = WallboxAnlage();
             Session.TimerStarted = false;
             Session.Startzeit = 0;
         }},
    };
    for (const auto& [name, open] : dialogs) {
        modal.next = name;
        open();
        Settle(100);
    }
    modal.Unregister();

    Menu(frame, OrventoFrame::ID_Wallbox);
    Shoot("WallboxFenster");
    for (wxWindow* w : wxTopLevelWindows)
        if (w != frame) w->Close(true);
    Settle(100);

    Menu(frame, OrventoFrame::ID_Log);
    Shoot("LogView");
    for (wxWindow* w : wxTopLevelWindows)
        if (w != frame) w->Close(true);
    Settle(100);

    Menu(frame, OrventoFrame::ID_Grafik);
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* chart = dynamic_cast<Grafik*>(w)) {
            wxTimerEvent chartTick(*chart->m_timer);
            chart->OnTimer(chartTick);
            chart->OnTimer(chartTick);
            Shoot("Grafik");
            auto* panel = new GrafikControl(chart, -1);
            chart->Sichtbar = true;
            panel->OnInit();
            panel->Show();
            Shoot("GrafikControl");
        }
    }
    for (wxWindow* w : wxTopLevelWindows)
        if (w != frame) w->Close(true);
    Settle(100);

    Rueckblick::programm = ORVENTO_REPLAY;
    Menu(frame, OrventoFrame::ID_Rueckblick);
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* review = dynamic_cast<Rueckblick*>(w)) {
            review->Berechnen();
            for (int round = 0; round < 300 && review->Laeuft(); ++round) Settle(100);
            Shoot("Rueckblick");
        }
    }
    frame->Close(true);
    Settle(100);
}

class ScreenshotApp : public wxApp {
public:
    bool OnInit() override {
        UseUtf8Texts();
        wxInitAllImageHandlers();
        CallAfter([this] {
            ShootAll();
            ExitMainLoop();
        });
        return true;
    }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ScreenshotApp);

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    char resolved[4096];
    outputDir = realpath(argv[1], resolved) ? resolved : argv[1];
    return wxEntry(argc, argv);
}
