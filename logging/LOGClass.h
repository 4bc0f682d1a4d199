// The writer of the four logs: event, error, session and energy.
#pragma once
#include <wx/string.h>

// Stateless: every entry opens its file, appends one line in a single write and closes it.
// Safe from several threads (each file has its lock); a failed entry goes to WriteStatus.
class LOGClass {
public:
    void LogEntry(wxString message);         // "Event.log"
    void LogEntryError(wxString message);    // "Error.log"
    void LogEntrySession(wxString message);  // "Session.log"
    void LogEntryEnergy(wxString message);   // "Energy.log", stamp with seconds
};
