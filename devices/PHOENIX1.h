// Client of the Phoenix Contact IEC 61851-1 charge controller (Modbus TCP, unit 180).
#pragma once
#include <cstdint>
#include <wx/arrstr.h>
#include <wx/string.h>

// Reads the controller into WallboxV and carries out "enable", "disable" and "freigeben".
// The facade creates one object per call.
// Cost of an absent controller (no connection): ReadRegister makes two Connect calls of two
// 10 ms attempts, 40 ms; so does each WriteRegister. A connected but mute one stops at the
// first missed answer: at most 10 ms + MODBUS::AnswerWaitMs (50 ms) per call. A refused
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

    int32_t ReadRegister(wxString ip);
    int32_t WriteRegister(wxString ip, wxString cmd);

    wxArrayString Lines;
    int32_t EnableSys = 0;
    int32_t EnableUser = 0;
};
