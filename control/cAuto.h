// The selected vehicle.
#pragma once
#include "Datensatz.h"
#include <cstdint>

// The chosen vehicle's data set and the share charged in the current session.
class cAuto {
public:
    Datensatz Daten;
    int32_t Zuladung = 0;  // percent of the capacity charged in this session
};
