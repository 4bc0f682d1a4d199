// The figures of one replay (or of the recording itself): energies of the car by source, the
// grid, the station's switching and the sessions, for the whole time and per month.
#pragma once
#include <cstdint>
#include <map>
#include <string>

// Energies in Wh.
struct Bilanz {
    double autoWh = 0;          // into the car
    double sonneWh = 0;         // of it from the sun
    double speicherWh = 0;      // of it from the home battery
    double netzAutoWh = 0;      // of it from the grid
    double einspeisungWh = 0;   // fed into the grid
    double bezugWh = 0;         // drawn from the grid, the house included
    double ueberschussWh = 0;   // solar power beyond the house while a car was plugged in
    int32_t freigaben = 0;      // enables of the station
    int32_t sperrungen = 0;     // disables of a charging station
    int32_t sitzungen = 0;      // sessions replayed
    int32_t zuWenig = 0;        // sessions whose car got less than it took in reality

    void Add(const Bilanz& o);
    // Percent of the car's energy that came from the sun; 0 without any.
    double Solaranteil() const;
};

// One step of the plant, powers in W over dt seconds. Splits the car's power by source: the
// sun serves the house first, then the car; a discharging battery serves the house's rest
// first, then the car; the grid the remainder.
struct Leistungen {
    double solar = 0, haus = 0, autoW = 0, speicher = 0, netz = 0;
    bool eingesteckt = false;
};
void Verbuche(Bilanz& b, const Leistungen& p, double dtS);

// Year and month of local time as 202612.
int32_t MonatVon(int32_t sekunden);

// A whole replay: its name, the totals and the months (key as MonatVon).
struct Ergebnis {
    std::string name;
    Bilanz gesamt;
    std::map<int32_t, Bilanz> monate;
};
