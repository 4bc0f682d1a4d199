// The program's clocks: wall time for what a person reads, a monotonic clock for every rule that
// means a duration. Both are replaceable by tests.
#pragma once
#include <cstdint>
#include <functional>

namespace Clock {
// Wall time, seconds since the epoch: log stamps, session start and end, the timer's target.
int32_t Now();
// Monotonic time in milliseconds since an arbitrary start; never jumps when the wall clock is
// set (a Pi without a clock battery sets its time by network after boot). Every rule that means
// a duration (30 s of failed readings, the grid-assistance budget, the start wait, the station's
// pauses) counts on this clock.
int64_t MonoMs();
// MonoMs() in whole seconds.
int64_t MonoS();

// Tests pin the wall clock with a function of their own; an empty function restores the system
// clock. While only the wall clock is pinned, the monotonic clock follows it (seconds × 1000),
// so a test that steps the wall clock steps every duration with it.
void SetForTesting(std::function<int32_t()> source);
// Tests pin the monotonic clock on its own (to jump the wall clock under a running session);
// an empty function returns to the rule above.
void SetMonoForTesting(std::function<int64_t()> sourceMs);
}  // namespace Clock
