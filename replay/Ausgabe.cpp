// Writing the replay's answer as a table or as CSV.
#include "Ausgabe.h"
#include "SessionCsv.h"
#include <algorithm>
#include <cstdio>

namespace {
using Zeile = std::vector<std::string>;

// A value that rounds to zero from below, e.g. -0.04 with one decimal, would print "-0.0". It
// loses its sign, and the point then becomes komma: "0,0".
std::string Zahl(double wert, int stellen, char komma) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", stellen, wert);
    std::string s = text;
    if (s == "-0.0" || s == "-0.00") s.erase(0, 1);
    std::replace(s.begin(), s.end(), '.', komma);
    return s;
}

// The cells follow the order of Spaltenkoepfe: the name, the month when per month, then four car
// energies and two grid energies converted from Wh to kWh. The solar share always has one decimal.
// The counts of enables, disables and short sessions come last.
Zeile Werte(const std::string& name, const std::string& monat, const Bilanz& b, bool proMonat,
            int stellen, char komma) {
    Zeile z{name};
    if (proMonat) z.push_back(monat);
    for (double kwh : {b.autoWh, b.sonneWh, b.speicherWh, b.netzAutoWh})
        z.push_back(Zahl(kwh / 1000, stellen, komma));
    z.push_back(Zahl(b.Solaranteil(), 1, komma));
    z.push_back(Zahl(b.einspeisungWh / 1000, stellen, komma));
    z.push_back(Zahl(b.bezugWh / 1000, stellen, komma));
    for (int32_t n : {b.freigaben, b.sperrungen, b.zuWenig}) z.push_back(std::to_string(n));
    return z;
}

std::vector<Zeile> Zeilen(const std::vector<Ergebnis>& ergebnisse, bool proMonat, int stellen,
                          char komma) {
    std::vector<Zeile> zeilen;
    for (const Ergebnis& e : ergebnisse) {
        if (!proMonat) {
            zeilen.push_back(Werte(e.name, "", e.gesamt, false, stellen, komma));
            continue;
        }
        // Per month, a variant gives one row per month in ascending key order. A variant without
        // months gives no row.
        for (const auto& [monat, b] : e.monate)
            zeilen.push_back(Werte(e.name, MonatText(monat), b, true, stellen, komma));
    }
    return zeilen;
}

// Width on the terminal: one per character, not per UTF-8 byte.
size_t Breite(const std::string& text) {
    // This counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "ü" is two bytes
    // but one column.
    return std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
}
}  // namespace

std::string MonatText(int32_t monat) {
    char text[16];
    // 202612 splits into 2026 and 12.
    std::snprintf(text, sizeof text, "%04d-%02d", monat / 100, monat % 100);
    return text;
}

std::vector<std::string> Spaltenkoepfe(bool proMonat) {
    Zeile k{"Variante"};
    if (proMonat) k.push_back("Monat");
    for (const char* t : {"Auto [kWh]", "Sonne [kWh]", "Speicher [kWh]", "Netz [kWh]",
                          "Solaranteil [%]", "Einspeisung [kWh]", "Netzbezug [kWh]", "Freigaben",
                          "Sperrungen", "Sessions zu wenig"})
        k.push_back(t);
    return k;
}

std::string Tabelle(const std::vector<Ergebnis>& ergebnisse, bool proMonat) {
    std::vector<Zeile> zeilen{Spaltenkoepfe(proMonat)};
    for (Zeile& z : Zeilen(ergebnisse, proMonat, 1, ',')) zeilen.push_back(std::move(z));
    // The widths include the header row, so a column is never narrower than its title.
    std::vector<size_t> breite(zeilen[0].size(), 0);
    for (const Zeile& z : zeilen)
        for (size_t i = 0; i < z.size(); ++i) breite[i] = std::max(breite[i], Breite(z[i]));
    const size_t texte = proMonat ? 2 : 1;  // left-aligned columns
    std::string out;
    for (const Zeile& z : zeilen) {
        std::string zeile;
        for (size_t i = 0; i < z.size(); ++i) {
            const std::string fuell(breite[i] - Breite(z[i]), ' ');
            if (i > 0) zeile += "  ";
            // The name and month columns are padded on the right and numbers on the left, with two
            // spaces between columns.
            zeile += i < texte ? z[i] + fuell : fuell + z[i];
        }
        // Removes the padding left at the line's end.
        zeile.erase(zeile.find_last_not_of(' ') + 1);
        out += zeile + "\n";
    }
    return out;
}

std::string Csv(const std::vector<Ergebnis>& ergebnisse, bool proMonat) {
    std::vector<Zeile> zeilen{Spaltenkoepfe(proMonat)};
    for (Zeile& z : Zeilen(ergebnisse, proMonat, 2, '.')) zeilen.push_back(std::move(z));
    std::string out;
    for (const Zeile& z : zeilen) {
        for (size_t i = 0; i < z.size(); ++i)
            out += (i ? "," : "") + (i == 0 ? SessionCsv::TextField(z[i]) : SessionCsv::Field(z[i]));
        out += "\n";
    }
    return out;
}
