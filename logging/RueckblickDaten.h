// The review window's data: the answer of orvento-replay (CSV, one row per variant and month)
// read back, and the totals per variant worked out from the months.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One row of the answer. Energies in kWh.
struct RueckblickZeile {
    std::string variante;
    std::string monat;  // "2026-12"
    double autoKWh = 0, sonneKWh = 0, speicherKWh = 0, netzKWh = 0;
    double einspeisungKWh = 0, bezugKWh = 0;
    int32_t freigaben = 0, sperrungen = 0, zuWenig = 0;
    double Solaranteil() const { return autoKWh > 0 ? 100 * sonneKWh / autoKWh : 0; }
};

// Reads the answer of "orvento-replay --csv --monat"; false (rows empty) when its header is
// not the expected one or a row is damaged.
bool LeseRueckblick(const std::string& csv, std::vector<RueckblickZeile>& zeilen);

// The variants in the order of their first row, each with its months summed up (monat "").
std::vector<RueckblickZeile> Summen(const std::vector<RueckblickZeile>& zeilen);

// A progress line of the command's error output ("fortschritt LAUF VON PROZENT"): the percent
// of the whole, or -1 for any other line.
int FortschrittProzent(const std::string& zeile);
