// The application object: creates the main window and owns the orderly exit.
#pragma once
#include "InstanceLock.h"
#include <memory>
#include <wx/app.h>
#include <wx/timer.h>

// Makes narrow texts convert as UTF-8 (called first thing by every application object).
void UseUtf8Texts();

class OrventoApp : public wxApp {
public:
    bool OnInit() override;
    // Runs after the main window is gone and before the toolkit shuts down: the last control
    // run happens here, while the log writer and the toolkit still exist.
    int OnExit() override;

private:
    void OnSignalPoll(wxTimerEvent& event);
    wxTimer signalPoll;
    bool startupDone = false;  // the window's start-up (and its first-start dialog) is over
    std::unique_ptr<InstanceLock> instanceLock;  // held for the whole run
};
