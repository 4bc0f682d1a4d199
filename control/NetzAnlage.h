// Grid connection record.
#pragma once
#include <cstdint>

// Grid power at the house connection: positive = drawn, negative = fed in.
class NetzAnlage {
public:
    double Leistung = 0;  // W
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
