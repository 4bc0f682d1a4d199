// KEBA P30 charging station client (placeholder).
#include "KEBAP30.h"

int32_t KEBAP30::ReadRegister(wxString) { return -9; }
wxString KEBAP30::Poll(wxString, wxString) { return "-9"; }
