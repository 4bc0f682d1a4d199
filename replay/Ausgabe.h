// The replay's answer: a table for the terminal or CSV for other programs, one row per variant
// (or per variant and month).
#pragma once
#include "Bilanz.h"
#include <string>
#include <vector>

// Column headers, the same in the table and in the CSV.
std::vector<std::string> Spaltenkoepfe(bool proMonat);

// Aligned columns, decimal commas, kWh with one decimal.
std::string Tabelle(const std::vector<Ergebnis>& ergebnisse, bool proMonat);

// A header line and one line per row; comma separated, decimal points, kWh with two decimals,
// texts quoted when needed; LF line ends.
std::string Csv(const std::vector<Ergebnis>& ergebnisse, bool proMonat);

// 202612 as "2026-12".
std::string MonatText(int32_t monat);
