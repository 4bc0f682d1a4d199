// The writer of the four logs.
#include "LOGClass.h"
#include "Clock.h"
#include "TextFiles.h"
#include <atomic>
#include <ctime>

namespace {
std::atomic<bool> quietRun{false};

wxString Stamp(const char* format) {
    const time_t now = Clock::Now();
    struct tm local {};
    localtime_r(&now, &local);
    char buffer[20];  // the 19 characters of the energy stamp plus the terminator
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) buffer[0] = '\0';
    return wxString::FromUTF8(buffer);
}

// Appends one line to the end of the file; the lines before it are never rewritten. A log that
// cannot be opened loses this one entry.
void Append(const wxString& file, const char* format, const wxString& message) {
    if (quietRun.load(std::memory_order_relaxed)) return;
    const wxString line = Stamp(format) + " " + message;
    const wxScopedCharBuffer utf8 = line.utf8_str();  // may point into `line`
    AppendLine(file, std::string(utf8.data(), utf8.length()));
}
}  // namespace

void LOGClass::LogEntry(wxString message) { Append("Event.log", "%d-%m-%Y %H:%M", message); }
void LOGClass::LogEntryError(wxString message) { Append("Error.log", "%d-%m-%Y %H:%M", message); }
void LOGClass::LogEntrySession(wxString message) {
    Append("Session.log", "%d-%m-%Y %H:%M", message);
}
void LOGClass::LogEntryEnergy(wxString message) {
    Append("Energy.log", "%d-%m-%Y %H:%M:%S", message);
}

bool LOGClass::Quiet(bool quiet) { return quietRun.exchange(quiet); }
bool LOGClass::IsQuiet() { return quietRun.load(std::memory_order_relaxed); }
