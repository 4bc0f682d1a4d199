// KEBA P30 charging station client (placeholder until the UDP client lands).
#pragma once
#include <cstdint>
#include <wx/string.h>

class KEBAP30 {
public:
    int32_t ReadRegister(wxString ip);
    wxString Poll(wxString ip, wxString text);
};
