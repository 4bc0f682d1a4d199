// What the program recorded in its working folder, read for a replay: the energy records, the
// finished sessions, the settings, the vehicle catalogue and the last vehicle.
#pragma once
#include "CONFIG.h"
#include "Datensatz.h"
#include "EnergyLog.h"
#include <cstdint>
#include <string>
#include <vector>

// One finished charging session of "Sessions.csv".
struct Sitzung {
    int32_t start = 0;    // s since the epoch
    int32_t ende = 0;     // s since the epoch
    int32_t energie = 0;  // Wh the car took in reality
    wxString fahrzeug;    // the vehicle's ID as chosen then
};

// The five files of one folder, read and checked.
struct Aufzeichnung {
    // In time order, one per minute of the program's run; time with the stamp's seconds.
    std::vector<EnergySample> minuten;
    std::vector<Sitzung> sitzungen;     // in time order, none overlapping
    CONFIG config;
    std::vector<Datensatz> fahrzeuge;
    wxString letztesFahrzeug;           // "" when "LastCar.cfg" is missing
    std::vector<std::string> hinweise;  // what was skipped or assumed, for the user
};

// Reads the folder. False with a message naming the file and the fault when something the
// replay cannot do without is missing or unusable ("Energy.log", "Config.cfg"); anything it can
// do without (a damaged session row, a missing catalogue) only adds a note. Never throws.
bool LeseAufzeichnung(const std::string& ordner, Aufzeichnung& aufzeichnung, std::string& fehler);

// The parsers on their own, for the files' bytes.
// "Sessions.csv": rows in time order; damaged rows are skipped with a note naming the line.
std::vector<Sitzung> LeseSitzungen(const std::string& bytes, std::vector<std::string>& hinweise);
// "Fahrzeuge.cfg" as the vehicle dialog reads it: at most 20 lines, up to the first without "/".
std::vector<Datensatz> LeseFahrzeuge(const std::string& bytes);
// "2026-12-12T17:10:00" in local time; false when the text is not such a time.
bool LokaleZeit(const std::string& text, int32_t& sekunden);
// One CSV line split into fields (RFC 4180 quotes); false for an unclosed quote.
bool CsvFelder(const std::string& zeile, std::vector<std::string>& felder);
