// The growing wait after wrong passwords, per address.
#include "LoginDelay.h"
#include <algorithm>

// An address never seen waits 0. An entry whose wait has passed stays in the map and yields 0
// through the max. Only Right() or an eviction removes it, so its failure count still sets the
// next wait.
int64_t LoginDelay::Remaining(const std::string& address, int64_t nowMs) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = entries.find(address);
    if (found == entries.end()) return 0;
    return std::max<int64_t>(found->second.untilMs - nowMs, 0);
}

void LoginDelay::Wrong(const std::string& address, int64_t nowMs) {
    std::lock_guard<std::mutex> guard(lock);
    // Eviction happens only when the table is full and the address is new. The entry whose wait
    // ends earliest is dropped, so at most kAddresses entries exist.
    if (entries.size() >= kAddresses && !entries.count(address)) {
        auto oldest = std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.second.untilMs < b.second.untilMs;
        });
        entries.erase(oldest);
    }
    Entry& e = entries[address];
    // Worked numbers: failures 0 gives 1000 ms, 2 gives 4000 ms, 5 gives 32000 ms, and 6 or more
    // gives 64000 ms, capped to 60000. Capping failures at 64 keeps the counter from overflowing
    // under endless guessing.
    const int shift = std::min(e.failures, 6);  // 1 s << 6 passes the longest wait
    e.failures = std::min(e.failures + 1, 64);
    e.untilMs = nowMs + std::min(kFirstMs << shift, kLongestMs);
}

void LoginDelay::Right(const std::string& address) {
    std::lock_guard<std::mutex> guard(lock);
    entries.erase(address);
}
