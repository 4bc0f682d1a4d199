// At most one Error.log line per kind of ignored message and hour.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <wx/string.h>

// A broker may repeat a bad set message every second; the log gets one line for it per hour.
// Counted on the monotonic clock. Safe to call from any thread.
class ErrorThrottle {
public:
    // Writes the line to Error.log unless a line of this kind was written less than an hour ago;
    // true when it was written.
    bool Log(const std::string& kind, const wxString& line);

private:
    std::mutex lock;
    std::map<std::string, int64_t> lastMs;  // kind -> monotonic time of its last line
};
