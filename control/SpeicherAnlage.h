// Home battery record.
#pragma once
#include <cstdint>

// Battery power: positive while charging, negative while discharging.
class SpeicherAnlage {
public:
    double Leistung = 0;  // W
    double MaxLadung = 0;
    double Ladung = 0;
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
