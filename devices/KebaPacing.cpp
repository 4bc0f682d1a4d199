// Pace of the station's datagrams: the gap between two, the silence after "ena 0".
#include "KebaPacing.h"
#include "Clock.h"
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex& SleeperLock() {
    static std::mutex lock;
    return lock;
}
KebaPacing::Sleeper& TestSleeper() {
    static KebaPacing::Sleeper sleeper;
    return sleeper;
}
}  // namespace

int64_t KebaPacing::Moments::Silence(int64_t nowMs) const {
    return any ? std::max<int64_t>(0, silentUntilMs - nowMs) : 0;
}

int64_t KebaPacing::Moments::Wait(int64_t nowMs) const {
    if (!any) return 0;
    return std::max({int64_t{0}, lastMs + GapMs - nowMs, Silence(nowMs)});
}

int64_t KebaPacing::RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t KebaPacing::WaitMs() const { return program.Wait(Clock::MonoMs()); }

int64_t KebaPacing::SilenceLeftMs() const { return program.Silence(Clock::MonoMs()); }

void KebaPacing::AwaitTurn() {
    Sleeper sleeper;
    {
        std::lock_guard<std::mutex> guard(SleeperLock());
        sleeper = TestSleeper();
    }
    if (sleeper) {
        const int64_t wait = WaitMs();
        if (wait > 0) sleeper(wait);
        return;
    }
    const int64_t wait = std::max(WaitMs(), real.Wait(RealMs()));
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}

void KebaPacing::Sent(const wxString& text) {
    const bool disable = text == "ena 0";
    for (auto [moments, now] : {std::pair<Moments*, int64_t>{&program, Clock::MonoMs()},
                                std::pair<Moments*, int64_t>{&real, RealMs()}}) {
        moments->any = true;
        moments->lastMs = now;
        if (disable) moments->silentUntilMs = now + SilenceAfterDisableMs;
    }
}

void KebaPacing::SetSleeperForTesting(Sleeper sleeper) {
    std::lock_guard<std::mutex> guard(SleeperLock());
    TestSleeper() = std::move(sleeper);
}
