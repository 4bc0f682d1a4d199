// Reader of the E3/DC S10 home storage system over Modbus TCP (unit 9, port 502).
#pragma once
#include "DeviceWatch.h"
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

    // Waits sized for a home network: a Pi on Wi-Fi sees round trips of 2-40 ms with spikes of
    // 100 ms, and loses a packet now and then. The connection wait covers the handshake of
    // such a spike. Each answer frame may take a round trip plus the device's own few ms; for a
    // storage system that answered its last read the wait also covers one TCP retransmission
    // (at least 200 ms), so a single lost packet does not cost the cycle its readings. An
    // absent storage system (no connection) costs a cycle 150 ms, and DeviceWatch keeps it
    // from costing that every cycle; one that accepts the connection and then falls silent
    // costs a handshake + 400 ms once, + 200 ms the next time. A refused connection returns
    // at once.
    static constexpr int ConnectWaitMs = 150;
    static constexpr int AnswerWaitMs = 200;
    static constexpr int AnsweringWaitMs = 400;

    // Register is accepted and not used: every call reads all eight values. DeviceWatch::Absent
    // (-11) without traffic while the storage system is absent and not due for a probe.
    int32_t ReadRegister(wxString Ip, wxString Register);

    int32_t ErrCount = 0;  // errors since the last complete read
    DeviceWatch watch{"S10"};  // logs the storage system going away and coming back

private:
    int32_t Fail(int socket, int32_t code, const wxString& text);
};
