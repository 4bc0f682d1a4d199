// The program's clocks.
#include "Clock.h"
#include <chrono>
#include <ctime>
#include <mutex>

namespace {
// The sources are set by tests before any thread reads them; the mutex keeps a test that swaps
// a source while the control thread runs free of a torn std::function.
std::mutex& SourceLock() {
    static std::mutex lock;
    return lock;
}
std::function<int32_t()>& WallSource() {
    static std::function<int32_t()> source;
    return source;
}
std::function<int64_t()>& MonoSource() {
    static std::function<int64_t()> source;
    return source;
}
}  // namespace

int32_t Clock::Now() {
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        if (WallSource()) return WallSource()();
    }
    return static_cast<int32_t>(std::time(nullptr));
}

int64_t Clock::MonoMs() {
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        if (MonoSource()) return MonoSource()();
        if (WallSource()) return int64_t{WallSource()()} * 1000;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t Clock::MonoS() {
    const int64_t ms = MonoMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void Clock::SetForTesting(std::function<int32_t()> source) {
    std::lock_guard<std::mutex> guard(SourceLock());
    WallSource() = std::move(source);
}

void Clock::SetMonoForTesting(std::function<int64_t()> sourceMs) {
    std::lock_guard<std::mutex> guard(SourceLock());
    MonoSource() = std::move(sourceMs);
}
