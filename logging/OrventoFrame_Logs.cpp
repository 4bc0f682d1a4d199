// Menu handlers of the log viewers.
#include "OrventoFrame.h"

void OrventoFrame::OnLog(wxCommandEvent&) {}
void OrventoFrame::OnLogErr(wxCommandEvent&) {}
void OrventoFrame::OnLogSession(wxCommandEvent&) {}
