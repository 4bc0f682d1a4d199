// Client of the Phoenix Contact IEC 61851-1 charge controller (Modbus TCP, unit 180).
#pragma once
#include "DeviceWatch.h"
#include <cstdint>
#include <wx/arrstr.h>
#include <wx/string.h>

// Reads the controller into WallboxV and carries out "enable", "disable" and "freigeben".
// The facade creates one object per call; what is known about the controller's presence
// lives in Watch() for the whole run.
// Cost of an absent controller (no connection): the connection attempts of one call share
// MODBUS::ConnectWaitMs (150 ms), and DeviceWatch tries an absent controller only every 10 s.
// A connected but mute one stops at the first missed answer: a handshake +
// MODBUS::AnsweringWaitMs (400 ms) once, MODBUS::AnswerWaitMs (200 ms) after that. A refused
// connection returns at once.
class PHOENIX1 {
public:
    // Register descriptors: kind (0 input, 1 holding, 3 coil), count, address.
    static constexpr int32_t EVStatus[3] = {0, 1, 100};       // state letter in the low byte
    static constexpr int32_t ProxLadestrom[3] = {0, 1, 101};  // cable capacity, A
    static constexpr int32_t Ladezeit[3] = {0, 2, 102};
    static constexpr int32_t Firmware[3] = {0, 2, 105};
    static constexpr int32_t Fehlercode[3] = {0, 1, 107};
    static constexpr int32_t V1[3] = {0, 2, 108};
    static constexpr int32_t V2[3] = {0, 2, 110};
    static constexpr int32_t V3[3] = {0, 2, 112};
    static constexpr int32_t A1[3] = {0, 2, 114};
    static constexpr int32_t A2[3] = {0, 2, 116};
    static constexpr int32_t A3[3] = {0, 2, 118};
    static constexpr int32_t PWM[3] = {1, 1, 300};            // charging current setting, A
    static constexpr int32_t Serial[3] = {0, 6, 304};
    static constexpr int32_t EnableSet[3] = {3, 1, 400};      // charging enabled

    // A command to a controller that does not answer (absent, or it missed its last read)
    // still goes out, but waits only this long for the connection.
    static constexpr int ShortConnectWaitMs = 10;

    // 0; the connection's code; r - 10, r - 20, r - 30 when the first, second or third read
    // fails with r; the fourth read's code (-38 for no answer); DeviceWatch::Absent (-11)
    // without traffic while the controller is absent and not due for a probe.
    int32_t ReadRegister(wxString ip);
    int32_t WriteRegister(wxString ip, wxString cmd);

    static DeviceWatch& Watch();

    wxArrayString Lines;
    int32_t EnableSys = 0;
    int32_t EnableUser = 0;
};
