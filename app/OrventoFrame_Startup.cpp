// Start-up and shut-down of the main window.
#include "OrventoFrame.h"

void OrventoFrame::OnInit() {}

OrventoFrame::~OrventoFrame() {}
