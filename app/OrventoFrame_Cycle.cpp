// The measurement cycle, run every 2000 ms by the main window's timer.
#include "OrventoFrame.h"

void OrventoFrame::OnTimer(wxTimerEvent&) {}
