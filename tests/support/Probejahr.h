// Test and benchmark helper: a recorded folder made up for a replay, a plant the size of a
// family house with a home battery and a car that charges from the surplus, written as the
// program writes its files.
#pragma once
#include <cstdint>
#include <string>

struct Probejahr {
    int32_t beginn = 1767222000;  // first minute, s since the epoch (1 January 2026, local)
    int32_t minuten = 525600;     // one record per minute
    int32_t sitzungen = 300;      // sessions, spread over the days
    double speicherKWh = 10;      // the home battery's usable capacity
    double speicherKW = 3;        // its power both ways
    uint32_t saat = 7;            // clouds and plug-in times
};

// Writes Energy.log, Sessions.csv, Config.cfg, Fahrzeuge.cfg and LastCar.cfg into the folder
// (which must exist). The car is a single-phase one that charges whenever the surplus gives it
// 6 A or more, so the recording holds charging, battery and grid in every combination.
// Returns the car's recorded energy, Wh.
double SchreibeProbejahr(const std::string& ordner, const Probejahr& p);
