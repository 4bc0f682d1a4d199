// Menu handler of the history chart.
#include "OrventoFrame.h"

void OrventoFrame::OnGrafik(wxCommandEvent&) {}
