// One program per plant: a lock held for the whole run, keyed by the working directory.
#pragma once
#include <memory>
#include <wx/defs.h>  // before the checker's header, which tests a wx setting
#include <wx/snglinst.h>
#include <wx/string.h>

// Two programs in the same working directory would both command the station and overwrite
// each other's logs; the second one must not start. The lock file lives in the user's runtime
// directory (emptied at every boot, so a power cut never leaves a stale lock whose process
// number a new process could carry), else in the home directory; the working directory itself
// is left alone.
class InstanceLock {
public:
    explicit InstanceLock(const wxString& dir);

    // True when a program already holds the lock for this directory.
    bool AnotherRunning() const;

    // Process number of the program that holds the lock, 0 when unknown.
    long RunningProcess() const;

    // The short message for a second start, naming the running program.
    wxString Message() const;

    // The lock file's name for a directory (a hash of its path: any path fits a file name).
    static wxString LockName(const wxString& dir);

private:
    wxString dir;
    wxString lockPath;
    std::unique_ptr<wxSingleInstanceChecker> checker;
};

// Shows the message and returns false when another program runs in the lock's directory.
bool StartAllowed(const InstanceLock& lock);
