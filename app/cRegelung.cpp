// Charge control (placeholder until the control run lands).
#include "cRegelung.h"

int32_t cRegelung::regeln() { return 0; }

void cRegelung::LetzterLauf() { letzterLaufErledigt = true; }

wxString cRegelung::Dauertext(int32_t) { return wxString(); }
