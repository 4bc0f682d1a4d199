// What the remote view shows: one copy of the plant and the charging point, published by the
// control thread after each cycle.
#pragma once
#include <cstdint>
#include <string>

// Field names are the MQTT topic names and the keys of the status page's JSON. Texts are UTF-8.
struct RemoteState {
    // <Thema>/site/...
    int pvPower = 0;       // W
    int homePower = 0;     // W
    int gridPower = 0;     // W, positive = drawn from the grid
    int batteryPower = 0;  // W, positive = the battery discharges
    int batterySoc = 0;    // %
    // <Thema>/loadpoint/...
    std::string mode = "sonne";  // "sonne" (solar only) or "direkt"
    bool connected = false;      // a vehicle is plugged in
    bool charging = false;
    int chargePower = 0;             // W
    int offeredCurrent = 0;          // mA released to the vehicle
    int maxCurrent = 0;              // mA, the slider's limit
    int sessionEnergy = 0;           // Wh
    int sessionGridEnergy = 0;       // Wh
    int sessionSolarPercentage = 0;  // %
    std::string vehicle;
    std::string stationStatus;  // the status bar's text for the station
    // Wall time of the cycle, seconds since the epoch; 0 while no cycle has published yet.
    int64_t updated = 0;
};
