// Phoenix Contact charge controller client (placeholder until the client lands).
#include "PHOENIX1.h"

int32_t PHOENIX1::ReadRegister(wxString) { return -8; }
int32_t PHOENIX1::WriteRegister(wxString, wxString) { return 32; }
