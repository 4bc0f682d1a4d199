// Reader of the E3/DC S10 home storage system over Modbus TCP (unit 9, port 502).
#pragma once
#include <cstdint>
#include <wx/string.h>

// Reads all eight storage values over one connection into Solar, Haus, Speicher and Netz.
// Keep one object for the whole run: ErrCount throttles the error log across calls.
class S10E3DC {
public:
    static constexpr int32_t ModellRegister = 40020;
    static constexpr int32_t FirmwareRegister = 40052;
    static constexpr int32_t SolarRegister = 40068;
    static constexpr int32_t SpeicherRegister = 40070;
    static constexpr int32_t HausRegister = 40072;
    static constexpr int32_t NetzRegister = 40074;
    static constexpr int32_t BatterySOCRegister = 40083;
    static constexpr int32_t NotstromRegister = 40084;

    // Connection wait: 1 ms, the storage system sits on the local network.
    static constexpr int ConnectWaitMs = 1;
    // Bound for each whole answer frame. The S10 answers in a few ms, at most some tens of ms
    // when busy; 100 ms covers that. A read stops at the first missed answer, so a connected but
    // mute storage system costs a cycle at most 1 + 100 ms, an absent one (no connection) 1 ms.
    static constexpr int AnswerWaitMs = 100;

    // Register is accepted and not used: every call reads all eight values.
    int32_t ReadRegister(wxString Ip, wxString Register);

    int32_t ErrCount = 0;  // errors since the last logged one or the last complete read

private:
    int32_t Fail(int socket, int32_t code, const wxString& text);
};
