// libFuzzer target for the replay's readers of outside input: the session export, the vehicle
// catalogue, a variant from the command line or the review window, and the command's answer as
// the review window reads it.
#include "Aufzeichnung.h"
#include "RueckblickDaten.h"
#include "Variante.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

void Sitzungen(const std::string& bytes) {
    std::vector<std::string> hinweise;
    const std::vector<Sitzung> s = LeseSitzungen(bytes, hinweise);
    // In time order, each with an end at or after its start, none overlapping the one before.
    for (size_t i = 0; i < s.size(); ++i) {
        Check(s[i].ende >= s[i].start && s[i].energie >= 0);
        if (i > 0) Check(s[i].start >= s[i - 1].ende);
    }
    Check(hinweise.size() <= 2);
}

void Varianten(const std::string& text) {
    Variante v;
    std::string fehler;
    if (!LeseVariante(text, v, fehler)) {
        Check(!fehler.empty());
        return;
    }
    Check(!v.name.empty() && v.name.find(':') == std::string::npos);
    const std::vector<std::string> keys = VariantenSchluessel();
    for (const auto& [key, wert] : v.werte) {
        Check(std::find(keys.begin(), keys.end(), key) != keys.end());
        Check(wert.find(',') == std::string::npos);
    }
}

void Antwort(const std::string& csv) {
    std::vector<RueckblickZeile> z;
    if (!LeseRueckblick(csv, z)) Check(z.empty());
    const std::vector<RueckblickZeile> s = Summen(z);
    Check(s.size() <= z.size());
    FortschrittProzent(csv);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Sitzungen(bytes);
    Check(LeseFahrzeuge(bytes).size() <= 20);
    Varianten(bytes);
    Antwort(bytes);
    int32_t sekunden = 0;
    LokaleZeit(bytes, sekunden);
    return 0;
}
