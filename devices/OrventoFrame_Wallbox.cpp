// Menu handler of the charging station window.
#include "OrventoFrame.h"

void OrventoFrame::OnWallbox(wxCommandEvent&) {}
