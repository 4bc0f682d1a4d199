// Menu handlers of the log viewers: one viewer at a time, whichever log it shows.
#include "OrventoFrame.h"
#include "WindowState.h"
#include "LogView.h"

namespace {
void OpenLogView(int log) {
    if (Logviewoffen) return;
    Logviewoffen = true;
    LogView* view = new LogView(nullptr, -1, wxDefaultPosition, wxDefaultSize);
    view->OnInit(log);
    view->Show();
}
}  // namespace

void OrventoFrame::OnLog(wxCommandEvent&) { OpenLogView(0); }
void OrventoFrame::OnLogErr(wxCommandEvent&) { OpenLogView(1); }
void OrventoFrame::OnLogSession(wxCommandEvent&) { OpenLogView(2); }
