// The control's period.
#pragma once
#include <cstdint>

// ms between two control runs. A rule that counts time from "before the first run" takes the
// first run's time minus one period: the control thread waits one period before its first run.
constexpr int64_t kZyklusMs = 2000;
