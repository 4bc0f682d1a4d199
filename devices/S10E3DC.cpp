// E3/DC S10 storage reader (placeholder until the reader lands).
#include "S10E3DC.h"

int32_t S10E3DC::ReadRegister(wxString, wxString) { return -3; }
int32_t S10E3DC::Fail(int, int32_t code, const wxString&) { return code; }
