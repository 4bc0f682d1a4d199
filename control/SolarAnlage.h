// Solar record: what the storage system reports about the plant as a whole.
#pragma once
#include <cstdint>
#include <wx/string.h>

// Photovoltaic generation plus the storage system's battery level, model and firmware.
class SolarAnlage {
public:
    int32_t BatterySOC = 0;  // home battery, percent
    wxString Firmware;
    wxString Modell;
    int32_t Notstrom = 0;    // 1 = the house runs on emergency power
    double MaxLeistung = 0;
    double Leistung = 0;     // W
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
