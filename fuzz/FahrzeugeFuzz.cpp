// libFuzzer target for the reader of the vehicle catalogue "Fahrzeuge.cfg".
#include "Autoauswahl.h"
#include "TextFiles.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads, writes back and reads again: what was loaded must survive the round trip unchanged,
// and the rewritten file must be a fixed point of reading and writing.
void RoundTrip(const std::string& bytes) {
    Datensatz first[kMaxFahrzeuge];
    std::vector<wxString> ids;
    const int result = ParseFahrzeuge(bytes, first, ids);
    Check(result >= -1 && result < kMaxFahrzeuge);
    Check(ids.size() <= size_t(kMaxFahrzeuge));
    // -1 only without any line; a full read returns the index of its last line.
    Check(result != -1 || ids.empty());
    Check(result <= 0 || size_t(result) + 1 == ids.size());

    std::vector<wxString> lines;
    for (size_t i = 0; i < ids.size(); ++i) {
        Check(ids[i] == first[i].ID && first[i].ID.Find('/') == wxNOT_FOUND);
        lines.push_back(FahrzeugLine(first[i]));
    }
    const std::string written = EncodeLines(lines);

    // A first ID that itself begins with U+FEFF (a file with two byte-order marks) looks like a
    // byte-order mark once written, and the next read drops it; nothing else may change.
    std::vector<wxString> expected = ids;
    const bool markLost = !ids.empty() && ids[0].StartsWith(wxString(wxUniChar(0xFEFF)));
    if (markLost) expected[0].Remove(0, 1);

    Datensatz second[kMaxFahrzeuge];
    std::vector<wxString> again;
    ParseFahrzeuge(written, second, again);
    Check(again == expected);
    for (size_t i = 0; i < ids.size(); ++i) {
        Check(second[i].Modell == first[i].Modell && second[i].RfID == first[i].RfID);
        Check((i == 0 && markLost) || FahrzeugLine(second[i]) == lines[i]);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RoundTrip(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
