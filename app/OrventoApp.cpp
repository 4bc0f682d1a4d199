// The application object.
#include "OrventoApp.h"
#include "ControlThread.h"
#include "WindowState.h"
#include "OrventoFrame.h"
#include "OpenDialogs.h"
#include <clocale>
#include <csignal>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/image.h>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

// Only records the request: the toolkit is not async-signal-safe, so the window is closed
// from the event loop by the poll timer.
void RequestStop(int) { stopRequested = 1; }
}  // namespace

void UseUtf8Texts() {
    // The program's texts are UTF-8 in the source (umlauts); the toolkit converts narrow strings
    // with the C library's character type, so it must be UTF-8 whatever the desktop's locale.
    // Numbers keep the "C" notation.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

bool OrventoApp::OnInit() {
    UseUtf8Texts();
    wxInitAllImageHandlers();
    // A second start in the same working directory says so and ends before it touches the
    // station or a file (and before the signal handlers: a signal simply ends it).
    instanceLock = std::make_unique<InstanceLock>(wxGetCwd());
    if (!StartAllowed(*instanceLock)) return false;
    // SIGTERM, SIGINT and SIGHUP (system shut-down, Ctrl-C, closed terminal) close the window
    // through its ordinary close path, so the station is left in a safe state. A signal that
    // arrives during start-up (the first-start setup dialog) is acted on once start-up is over.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);

    OpenDialogs::Install();
    signalPoll.Bind(wxEVT_TIMER, &OrventoApp::OnSignalPoll, this);
    signalPoll.Start(200);

    OrventoFrame* frame = new OrventoFrame(nullptr, -1);
    // `orvento --vollbild`: fullscreen from the start (a wall display), whatever the setting.
    for (int i = 1; i < argc; ++i)
        if (wxString(argv[i]) == "--vollbild") frame->startVollbild = true;
    frame->Show();
    SetTopWindow(frame);
    frame->OnInit();
    startupDone = true;
    return true;
}

void OrventoApp::OnSignalPoll(wxTimerEvent&) {
    if (!stopRequested) return;
    // A modal dialog or message box runs inside a handler of the main window (or inside
    // start-up): it is cancelled first, innermost first, and the window is closed at a later
    // poll, once that handler returned.
    if (OpenDialogs::CloseInnermost()) return;
    if (!startupDone) return;
    stopRequested = 0;
    if (wxWindow* top = GetTopWindow()) top->Close();
}

int OrventoApp::OnExit() {
    signalPoll.Stop();
    // The main window's close has stopped the control thread, which closed the session; a
    // start that ended before the thread ran (the first-start setup cancelled) closes it here.
    Steuerung.Stop();
    Regelung.LetzterLauf();
    ReleaseGlobalPictures();
    return wxApp::OnExit();
}
