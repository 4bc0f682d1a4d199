// libFuzzer target for the counters' file as a crash or an editor may leave it.
#include "EnergieZaehler.h"
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const EnergieZaehler::Stand s = EnergieZaehler::Parse(bytes);
    // Whatever the file held, the counters read are numbers that can only grow from there.
    for (const double v : {s.netzBezug, s.netzEinspeisung, s.solar, s.speicherLadung,
                           s.speicherEntladung, s.wallbox, s.sessionEnergie, s.sessionNetz})
        Check(std::isfinite(v) && v >= 0);
    Check(!s.gemessen);
    // What is written reads back as itself.
    const std::string text = EnergieZaehler::Text(s);
    Check(EnergieZaehler::Text(EnergieZaehler::Parse(text)) == text);
    return 0;
}
