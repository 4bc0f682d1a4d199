// What the program could not write to its files, for the notice in the main window.
#pragma once
#include <cstdint>
#include <wx/string.h>

// Every write of a log entry, a session row, a settings file or the vehicle catalogue reports
// here whether it got onto the card. A full or read-only card (the usual end of an SD card)
// must not lose entries without a trace; the main window shows the newest failure until the
// same file is written again. Any thread may report; the notice is read on the GUI thread.
class WriteStatus {
public:
    // The write of path failed with the errno error.
    static void Failed(const wxString& path, int error);
    // The write of path got through: a notice about that file is cleared.
    static void Written(const wxString& path);
    // Reports error (0 for success) and returns whether it was a success.
    static bool Report(const wxString& path, int error);

    // The newest failure of the files that still fail, e.g. "Speicher voll: Energy.log nicht
    // geschrieben"; empty while everything has been written.
    static wxString Notice();
    // Grows whenever Notice() may have changed: the window redraws only then.
    static uint64_t Changes();
    // The failure of that one file, empty when its last write got through.
    static wxString FailureOf(const wxString& path);

    // The text for a failed write of path: why, and which file.
    static wxString Text(const wxString& path, int error);

    // Forgets every failure; for tests.
    static void ResetForTesting();
};
