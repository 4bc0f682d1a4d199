// What the remote view shows: one copy of the plant and the charging point, published by the
// control thread after each cycle.
#pragma once
#include <cstdint>
#include <string>

// Field names are the MQTT topic names and the keys of the status page's JSON. Texts are UTF-8.
struct RemoteState {
    // Whether the plant (site/...) and the station (loadpoint/...) have been read at all since
    // the start: a value never read is never sent, so nobody sees zeros before the first
    // reading. "Current" means a reading succeeded within the last 30 s; otherwise the part's
    // availability says "offline" and its old values are not shown as current.
    bool siteRead = false, stationRead = false;
    bool siteCurrent = false, stationCurrent = false;
    int readingsAge = 0;  // s since the older of the two parts' last good reading

    // <Thema>/site/...
    int pvPower = 0;       // W
    int homePower = 0;     // W
    int gridPower = 0;     // W, positive = drawn from the grid
    int batteryPower = 0;  // W, positive = the battery discharges
    int batterySoc = 0;    // %
    // Counters that only grow, Wh, kept across restarts.
    int64_t gridImportEnergy = 0, gridExportEnergy = 0, pvEnergy = 0;
    int64_t batteryChargeEnergy = 0, batteryDischargeEnergy = 0;
    // <Thema>/loadpoint/...
    std::string mode = "sonne";  // "sonne" (solar only) or "direkt"
    bool connected = false;      // a vehicle is plugged in
    bool charging = false;
    int chargePower = 0;             // W
    int offeredCurrent = 0;          // mA released to the vehicle
    int maxCurrent = 0;              // mA, the limit in force (the user's and the control's)
    int sessionEnergy = 0;           // Wh, never falls within a session
    int sessionGridEnergy = 0;       // Wh, never falls within a session
    int sessionSolarPercentage = 0;  // %
    int64_t totalEnergy = 0;         // Wh the station has charged in its life
    std::string vehicle;
    std::string stationStatus;  // the status bar's text for the station
    // mA, the highest limit the control takes (the range of the limit that may be set).
    int maxLadeStrom = 32000;
    // Wall time of the cycle, seconds since the epoch; 0 while no cycle has published yet.
    int64_t updated = 0;
};
