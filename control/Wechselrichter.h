// Inverter role record: only the status of the storage read.
#pragma once
#include <cstdint>

// Status of the inverter role, set by the storage system reader.
class Wechselrichter {
public:
    int32_t Status = 0;
    int32_t Errorcount = 0;
};
