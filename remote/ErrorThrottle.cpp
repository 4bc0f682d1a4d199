// One Error.log line per kind and hour.
#include "ErrorThrottle.h"
#include "Clock.h"
#include "Globals.h"

namespace {
constexpr int64_t kStundeMs = 3600 * 1000;
}

bool ErrorThrottle::Log(const std::string& kind, const wxString& line) {
    {
        std::lock_guard<std::mutex> guard(lock);
        const int64_t now = Clock::MonoMs();
        const auto last = lastMs.find(kind);
        // The first line of a kind always passes; a refused line leaves the stored time alone, so
        // the hour counts from the last line written.
        if (last != lastMs.end() && now - last->second < kStundeMs) return false;
        lastMs[kind] = now;
    }
    // Written after the lock is released, so a slow log write does not hold up other callers.
    clogg.LogEntryError(line);
    return true;
}
