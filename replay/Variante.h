// A variant of the settings for a replay: a name and keys of "Config.cfg" (plus the battery's
// own options) with the values to try.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct Variante {
    std::string name;
    std::vector<std::pair<std::string, std::string>> werte;  // key, value as typed (UTF-8)
};

// Keys beyond those of "Config.cfg": the main window's battery options, which the program does
// not keep in a file, and the battery's size for a replay.
extern const char* const kSpeicherZuerst;      // "Speicher_zuerst": 1 or 0
extern const char* const kAutoAusSpeicher;     // "Fahrzeug_aus_Speicher": 1 or 0
extern const char* const kSpeicherMinimum;     // "Speicher_Minimum": percent
extern const char* const kSpeicherKWh;         // "Speicher_kWh": usable capacity
extern const char* const kSpeicherKW;          // "Speicher_kW": charge and discharge power

// Reads "NAME: KEY=VALUE,KEY=VALUE" (blanks around the parts are ignored; a variant without
// keys runs the settings as they are). False with a message for a missing name, a part without
// "=", or a key that is neither in "Config.cfg" nor one of the keys above.
bool LeseVariante(const std::string& text, Variante& variante, std::string& fehler);

// Every key a variant may set, in the order of "Config.cfg", then the extra keys.
std::vector<std::string> VariantenSchluessel();
