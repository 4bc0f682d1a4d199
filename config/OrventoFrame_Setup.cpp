// Menu handlers of the hardware and control setup dialogs.
#include "OrventoFrame.h"

void OrventoFrame::OnHardware(wxCommandEvent&) {}
void OrventoFrame::OnRegelung(wxCommandEvent&) {}
