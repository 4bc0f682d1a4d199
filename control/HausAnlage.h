// House record.
#pragma once
#include <cstdint>

// House consumption; after each cycle's reads it is shown without the car.
class HausAnlage {
public:
    double MaxNetzLeistung = 0;
    double Leistung = 0;  // W
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
