// One measurement cycle of the control thread: read the plant, run the control, collect energy.
#pragma once
#include <cstdint>

namespace Messzyklus {
// One cycle: counts it, reads every configured role once, runs the control and adds the
// sample to the energy record. Control thread only.
void Run();

// Seconds a station must have failed to answer before its field shows the failure; shorter
// outages keep the plug texts, as a station that answers late is no failure.
constexpr int64_t kStationFailureS = 30;
// Counts a station read's result r (0: it answered) on the monotonic clock.
void CountStationFailure(int32_t r);
// True while the station field shows the failure; its status.
bool StationFailureShown();
int32_t StationFailure();
// Back to the start state (no failure, no energy sums); for tests and a new control thread.
void Reset();
}  // namespace Messzyklus
