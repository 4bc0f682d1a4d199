// Reading the replay's answer for the review window.
#include "RueckblickDaten.h"
#include <cstdio>
#include <cstdlib>

namespace {
// Twelve columns; the first line must match this exactly, apart from a trailing CR.
const char kKopf[] =
    "Variante,Monat,Auto [kWh],Sonne [kWh],Speicher [kWh],Netz [kWh],Solaranteil [%],"
    "Einspeisung [kWh],Netzbezug [kWh],Freigaben,Sperrungen,Sessions zu wenig";

// Splits one line at commas outside quotes; false for an unclosed quote.
bool Felder(const std::string& zeile, std::vector<std::string>& felder) {
    // Starts with one empty field, so "" gives one field and "a,,b" three.
    felder.assign(1, std::string());
    bool quote = false;
    for (size_t i = 0; i < zeile.size(); ++i) {
        const char c = zeile[i];
        // Inside quotes a doubled quote yields one: "\"a\"\"b\",c" gives a"b and c.
        if (quote && c == '"' && i + 1 < zeile.size() && zeile[i + 1] == '"') felder.back() += zeile[++i];
        else if (c == '"') quote = !quote;
        else if (c == ',' && !quote) felder.emplace_back();
        else felder.back() += c;
    }
    return !quote;
}

// The whole text must be a number: "12.5" passes, "12.5 " and "" fail; NaN and infinities fail the
// range test.
bool Zahl(const std::string& text, double& wert) {
    if (text.empty()) return false;
    char* ende = nullptr;
    wert = std::strtod(text.c_str(), &ende);
    return ende && *ende == '\0' && wert > -1e12 && wert < 1e12;
}

bool Ganz(const std::string& text, int32_t& wert) {
    double d = 0;
    // Whole, non-negative values up to 2e9, which fit int32_t: "3.0" gives 3, "3.5" and "-1" fail.
    if (!Zahl(text, d) || d < 0 || d > 2e9 || d != static_cast<int64_t>(d)) return false;
    wert = static_cast<int32_t>(d);
    return true;
}

bool Zeile(const std::vector<std::string>& f, RueckblickZeile& z) {
    if (f.size() != 12 || f[0].empty()) return false;
    z.variante = f[0];
    // A leading apostrophe is dropped unless it is the whole name.
    if (z.variante.size() > 1 && z.variante[0] == '\'') z.variante.erase(0, 1);
    z.monat = f[1];
    // Only checked for being a number; Solaranteil() is computed from autoKWh and sonneKWh
    // instead.
    double anteil = 0;
    return Zahl(f[2], z.autoKWh) && Zahl(f[3], z.sonneKWh) && Zahl(f[4], z.speicherKWh) &&
           Zahl(f[5], z.netzKWh) && Zahl(f[6], anteil) && Zahl(f[7], z.einspeisungKWh) &&
           Zahl(f[8], z.bezugKWh) && Ganz(f[9], z.freigaben) && Ganz(f[10], z.sperrungen) &&
           Ganz(f[11], z.zuWenig);
}
}  // namespace

// Empty lines are skipped; an empty text returns false, and a header alone returns true with no
// rows.
bool LeseRueckblick(const std::string& csv, std::vector<RueckblickZeile>& zeilen) {
    zeilen.clear();
    size_t a = 0;
    bool kopf = true;
    while (a < csv.size()) {
        size_t b = csv.find('\n', a);
        if (b == std::string::npos) b = csv.size();
        std::string zeile = csv.substr(a, b - a);
        // Past the last line, a leaves the range and the loop ends.
        a = b + 1;
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        if (kopf) {
            kopf = false;
            if (zeile != kKopf) return false;
            continue;
        }
        if (zeile.empty()) continue;
        std::vector<std::string> f;
        RueckblickZeile z;
        if (!Felder(zeile, f) || !Zeile(f, z)) {
            zeilen.clear();
            return false;
        }
        zeilen.push_back(z);
    }
    return !kopf;
}

// Each input row is matched against the totals by a linear search for its variant.
std::vector<RueckblickZeile> Summen(const std::vector<RueckblickZeile>& zeilen) {
    std::vector<RueckblickZeile> summen;
    for (const RueckblickZeile& z : zeilen) {
        RueckblickZeile* s = nullptr;
        for (RueckblickZeile& x : summen)
            if (x.variante == z.variante) s = &x;
        if (!s) {
            summen.push_back(RueckblickZeile());
            s = &summen.back();
            s->variante = z.variante;
        }
        s->autoKWh += z.autoKWh;
        s->sonneKWh += z.sonneKWh;
        s->speicherKWh += z.speicherKWh;
        s->netzKWh += z.netzKWh;
        s->einspeisungKWh += z.einspeisungKWh;
        s->bezugKWh += z.bezugKWh;
        s->freigaben += z.freigaben;
        s->sperrungen += z.sperrungen;
        s->zuWenig += z.zuWenig;
    }
    return summen;
}

// Exactly three numbers must match: "fortschritt 2 3 57" gives 57, while a trailing " x" fills
// rest and makes the count 4, so -1.
int FortschrittProzent(const std::string& zeile) {
    unsigned lauf = 0, von = 0;
    int prozent = -1;
    char rest = 0;
    if (std::sscanf(zeile.c_str(), "fortschritt %u %u %d%c", &lauf, &von, &prozent, &rest) != 3)
        return -1;
    return prozent >= 0 && prozent <= 100 ? prozent : -1;
}
