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

    // While quiet, no log and no session export ("Sessions.csv") is written: a simulated run
    // of the control (a closed-loop test, a replay of recorded days) must leave the user's
    // files as they are. Returns the previous setting, for a scope to put back.
    static bool Quiet(bool quiet);
    static bool IsQuiet();
};
