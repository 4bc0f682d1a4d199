// The program's clock.
#include "Clock.h"
#include <ctime>

namespace {
std::function<int32_t()>& Source() {
    static std::function<int32_t()> source;
    return source;
}
}  // namespace

int32_t Clock::Now() {
    if (Source()) return Source()();
    return static_cast<int32_t>(std::time(nullptr));
}

void Clock::SetForTesting(std::function<int32_t()> source) { Source() = std::move(source); }
