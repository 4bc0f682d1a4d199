// Pace of the station's datagrams: the gap between two, the silence after "ena 0".
#include "KebaPacing.h"
#include "Clock.h"
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
// The lock guards the one static sleeper between SetSleeperForTesting and the copy taken in
// AwaitTurn.
std::mutex& SleeperLock() {
    static std::mutex lock;
    return lock;
}
KebaPacing::Sleeper& TestSleeper() {
    static KebaPacing::Sleeper sleeper;
    return sleeper;
}
}  // namespace

int64_t KebaPacing::Moments::Silence(int64_t now) const {
    return any ? std::max<int64_t>(0, silentUntil - now) : 0;
}

int64_t KebaPacing::Moments::Wait(int64_t now) const {
    if (!any) return 0;
    // Example: the last datagram at 1000 and now 1050 gives 1000 + 110 - 1050 = 60; had it been
    // "ena 0", the silence leaves 2010 - 50 = 1960, and the larger wins.
    return std::max({int64_t{0}, last + GapMs * perMs - now, Silence(now)});
}

void KebaPacing::Moments::Sent(int64_t now, bool disable) {
    any = true;
    last = now;
    if (disable) silentUntil = now + SilenceAfterDisableMs * perMs;
}

int64_t KebaPacing::RealMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t KebaPacing::WaitMs() const { return program.Wait(Clock::MonoMs()); }

int64_t KebaPacing::SilenceLeftMs() const { return program.Silence(Clock::MonoMs()); }

void KebaPacing::AwaitTurn() {
    Sleeper sleeper;
    {
        std::lock_guard<std::mutex> guard(SleeperLock());
        // A copy is called after the lock is released, so a long sleep does not block a test
        // replacing the sleeper.
        sleeper = TestSleeper();
    }
    if (sleeper) {
        const int64_t wait = WaitMs();
        if (wait > 0) sleeper(wait);
        return;
    }
    // WaitMs is scaled to µs and the longer of the two clocks' waits is slept.
    const int64_t waitMicros = std::max(WaitMs() * 1000, real.Wait(RealMicros()));
    if (waitMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(waitMicros));
}

void KebaPacing::Sent(const wxString& text) {
    // Only the exact text "ena 0" starts the silence; "ena 0 " or "ena  0" would not.
    const bool disable = text == "ena 0";
    program.Sent(Clock::MonoMs(), disable);
    real.Sent(RealMicros(), disable);
}

void KebaPacing::SetSleeperForTesting(Sleeper sleeper) {
    std::lock_guard<std::mutex> guard(SleeperLock());
    TestSleeper() = std::move(sleeper);
}
