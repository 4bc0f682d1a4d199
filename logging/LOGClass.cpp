// The writer of the four logs.
#include "LOGClass.h"
#include "Clock.h"
#include "TextFiles.h"
#include <ctime>
#include <wx/filefn.h>

namespace {
wxString Stamp(const char* format) {
    const time_t now = Clock::Now();
    struct tm local {};
    localtime_r(&now, &local);
    char buffer[20];  // the 19 characters of the energy stamp plus the terminator
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) buffer[0] = '\0';
    return wxString::FromUTF8(buffer);
}

// Appends one line. The old bytes are kept verbatim, so CR LF lines keep their terminator and a
// file that is not valid UTF-8 loses nothing; only a byte-order mark is dropped because the
// logs are written without one. A write failure leaves the previous file in place.
void Append(const wxString& file, const char* format, const wxString& message) {
    const wxString line = Stamp(format) + " " + message;
    std::string bytes;
    // A log that exists but cannot be read is left alone: the entry is dropped rather than
    // the old lines overwritten.
    if (!ReadWholeFile(file, bytes) && wxFileExists(file)) return;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && IsValidUtf8(bytes)) bytes.erase(0, 3);
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes.push_back('\n');
    const wxScopedCharBuffer utf8 = line.utf8_str();
    bytes.append(utf8.data(), utf8.length());
    bytes.push_back('\n');
    RewriteWholeFile(file, bytes, Flush::Atomic);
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
