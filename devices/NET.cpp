// Device facade (placeholder until the device clients land).
#include "NET.h"

std::function<int32_t(const wxString&)> NET::commandHook;

int32_t NET::ReadSolar(wxString, wxString) { return -9; }
int32_t NET::ReadHaus(wxString, wxString) { return -9; }
int32_t NET::ReadSpeicher(wxString, wxString) { return -9; }
int32_t NET::ReadNetz(wxString, wxString) { return -9; }
int32_t NET::ReadWallbox(wxString, wxString) { return -9; }
int32_t NET::SendCMDWallbox(wxString cmd) {
    if (commandHook) return commandHook(cmd);
    return -9;
}
