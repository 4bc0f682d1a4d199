// The device facade: reads each plant role by its configured device name and translates the
// program's charging-station commands into the configured station's protocol.
#pragma once
#include <cstdint>
#include <functional>
#include <wx/string.h>

class NET {
public:
    int32_t ReadSolar(wxString device, wxString ip);
    int32_t ReadHaus(wxString device, wxString ip);
    int32_t ReadSpeicher(wxString device, wxString ip);
    int32_t ReadNetz(wxString device, wxString ip);
    int32_t ReadWallbox(wxString device, wxString ip);
    int32_t SendCMDWallbox(wxString cmd);

    // Test seam at the facade's boundary: when set, SendCMDWallbox hands each command to this
    // function and returns its result instead of talking to a station.
    static std::function<int32_t(const wxString&)> commandHook;
};
