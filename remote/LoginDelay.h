// The wait an address must keep after a wrong password for the status page.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// After each wrong password the address waits twice as long as after the one before (1 s, 2 s,
// 4 s ... 60 s) before a password of it is checked again; a right one ends that. Guessing thus
// costs minutes per hundred tries instead of a second per thousands. Counted on the monotonic
// clock; safe from any thread.
class LoginDelay {
public:
    static constexpr int64_t kFirstMs = 1000, kLongestMs = 60000;
    // Addresses remembered at most; the oldest entry gives way, so a flood of addresses
    // cannot make the table grow without bound.
    static constexpr size_t kAddresses = 4096;

    // Milliseconds the address must still wait, 0 when its password may be checked.
    int64_t Remaining(const std::string& address, int64_t nowMs);
    // A wrong password from the address.
    void Wrong(const std::string& address, int64_t nowMs);
    // A right password from the address.
    void Right(const std::string& address);

private:
    struct Entry {
        int failures = 0;
        int64_t untilMs = 0;
    };
    std::mutex lock;
    std::map<std::string, Entry> entries;
};
