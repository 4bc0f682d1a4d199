// libFuzzer target for the reader of "Fernzugriff.cfg".
#include "Fernzugriff.h"
#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

// Whatever the file holds, the numbers are in range, and what is written back reads back the
// same: a fixed point after one round.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Fernzugriff first =
        Fernzugriff::Parse(std::string(reinterpret_cast<const char*>(data), size));
    Check(first.MqttPort >= 1 && first.MqttPort <= 65535);
    Check(first.HttpPort >= 0 && first.HttpPort <= 65535);
    Check(first.HomeAssistant == 0 || first.HomeAssistant == 1);
    Check(first.Fernsteuerung == 0 || first.Fernsteuerung == 1);
    const Fernzugriff second = Fernzugriff::Parse(first.Text());
    const Fernzugriff third = Fernzugriff::Parse(second.Text());
    Check(first.Text() == second.Text());
    Check(second.Text() == third.Text());
    return 0;
}
