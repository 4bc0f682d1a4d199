// The device facade: reads each plant role by its configured device name and translates the
// program's charging-station commands into the configured station's protocol.
#pragma once
#include <cstdint>
#include <functional>
#include <wx/string.h>

class PlantPort;
enum class PlantRole;

// The single door from the control to the devices; holds no state of its own.
class NET {
public:
    int32_t ReadSolar(wxString device, wxString ip);
    int32_t ReadHaus(wxString device, wxString ip);
    int32_t ReadSpeicher(wxString device, wxString ip);
    int32_t ReadNetz(wxString device, wxString ip);
    int32_t ReadWallbox(wxString device, wxString ip);
    // A command of the program's vocabulary to the configured station. The KEBA P30 gets it
    // only when it changes what the station holds, at the station's pace (KEBAP30::Command).
    int32_t SendCMDWallbox(wxString cmd);
    // The same, but the KEBA P30 gets it whatever it holds: for the start-up and shut-down
    // sequences, which must reach the station whole and in order.
    int32_t SendCMDWallboxAlways(wxString cmd);

    // True when the configured station counts the session's energy itself (the KEBA P30);
    // the charge controller has no such counter.
    static bool StationZaehltEnergie();

    // The KEBA P30 wire text of one command of the program's vocabulary ("" when unknown).
    static wxString KebaCommand(const wxString& cmd);
    // The status of a KEBA answer: 0 for "TCH-OK :done", KEBAP30::Refused for "TCH-ERR...",
    // else the answer's leading number.
    static int32_t KebaAnswerCode(const wxString& answer);

    // Test seam at the facade's boundary: when set, SendCMDWallbox hands each command to this
    // function and returns its result instead of talking to a station.
    static std::function<int32_t(const wxString&)> commandHook;

    // A plant model in place of every device (nullptr: the real devices). While set, every read
    // and every station command goes to it wherever a device client would be called, and
    // commandHook is not asked. No socket is opened.
    static PlantPort* plant;

private:
    int32_t ReadStorage(const wxString& device, const wxString& ip, const char* registerText,
                        PlantRole role);
    int32_t SendToStation(const wxString& cmd, bool always);
};
