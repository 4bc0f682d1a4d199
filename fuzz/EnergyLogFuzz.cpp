// libFuzzer target for the energy log reader: any bytes as "Energy.log". The fast reader must
// give exactly the samples that decoding the text and reading each line gives, and never crash.
#include "EnergyLog.h"
#include "TextFiles.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <wx/init.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer toolkit;  // string conversions and dates need the base library
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<EnergySample> fast;
    ReadEnergyLog(bytes, [&](const EnergySample& s) { fast.push_back(s); });
    std::vector<EnergySample> text;
    for (const wxString& line : DecodeLines(bytes)) {
        EnergySample s;
        if (ParseEnergyLine(line, s)) text.push_back(s);
    }
    if (fast.size() != text.size()) std::abort();
    for (size_t k = 0; k < fast.size(); ++k)
        if (!(fast[k] == text[k])) std::abort();
    return 0;
}
