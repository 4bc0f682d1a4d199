// Reading a variant given on the command line or in the review window.
#include "Variante.h"
#include "ConfigLines.h"
#include <algorithm>

const char* const kSpeicherZuerst = "Speicher_zuerst";
const char* const kAutoAusSpeicher = "Fahrzeug_aus_Speicher";
const char* const kSpeicherMinimum = "Speicher_Minimum";
const char* const kSpeicherKWh = "Speicher_kWh";
const char* const kSpeicherKW = "Speicher_kW";

namespace {
// Strips only blanks and tabs at both ends, so text made only of them gives "" and "  A=1 \t"
// gives "A=1".
std::string Getrimmt(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}
}  // namespace

// Builds the list afresh on each call: every key of kConfigLines, then the five extra keys;
// LeseVariante accepts exactly these names.
std::vector<std::string> VariantenSchluessel() {
    std::vector<std::string> keys;
    for (const ConfigLine& line : kConfigLines) keys.push_back(line.key);
    for (const char* k : {kSpeicherZuerst, kAutoAusSpeicher, kSpeicherMinimum, kSpeicherKWh,
                          kSpeicherKW})
        keys.push_back(k);
    return keys;
}

bool LeseVariante(const std::string& text, Variante& v, std::string& fehler) {
    // On failure, v keeps the name and any pairs read before the bad part.
    v = Variante();
    // Without a colon, substr(0, npos) makes the whole text the name, so "Basis" is a variant
    // without keys.
    const size_t colon = text.find(':');
    v.name = Getrimmt(text.substr(0, colon));
    if (v.name.empty()) {
        fehler = "Variante ohne Namen: \"" + text + "\" (Form: \"NAME: SCHLÜSSEL=WERT,...\")";
        return false;
    }
    if (colon == std::string::npos) return true;
    const std::vector<std::string> keys = VariantenSchluessel();
    std::string rest = text.substr(colon + 1);
    // Each pass takes the text up to the next comma, so "A=1, B=2" yields "A=1", then " B=2"; the
    // last part has no comma and empties rest.
    while (!Getrimmt(rest).empty()) {
        const size_t comma = rest.find(',');
        const std::string teil = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        if (Getrimmt(teil).empty()) continue;  // "A=1,,B=2" or a trailing comma
        // Splits at the first "=", so "A=b=c" gives key "A" and value "b=c".
        const size_t eq = teil.find('=');
        if (eq == std::string::npos) {
            fehler = "Variante \"" + v.name + "\": \"" + Getrimmt(teil) + "\" ohne \"=\"";
            return false;
        }
        const std::string key = Getrimmt(teil.substr(0, eq));
        // The trimmed key must match exactly, upper and lower case included.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            fehler = "Variante \"" + v.name + "\": unbekannter Schlüssel \"" + key + "\"";
            return false;
        }
        // Repeated keys are all kept in order, and an empty value ("A=") is accepted.
        v.werte.emplace_back(key, Getrimmt(teil.substr(eq + 1)));
    }
    return true;
}
