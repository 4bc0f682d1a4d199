// The program's clock: seconds since the epoch, replaceable by tests.
#pragma once
#include <cstdint>
#include <functional>

namespace Clock {
// Current time as the control and the logs see it.
int32_t Now();
// Tests pin the clock with a function of their own; an empty function restores the system clock.
void SetForTesting(std::function<int32_t()> source);
}  // namespace Clock
