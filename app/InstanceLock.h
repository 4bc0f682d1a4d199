// One program per working directory: a lock held for the whole run, in that directory itself.
#pragma once
#include <wx/string.h>

// Two programs in the same working directory would both command the station and overwrite
// each other's logs; the second one must not start. The lock is the file ".orvento.lock" in the
// working directory, held with flock() for the whole run: the kernel drops it when the process
// ends, however it ends (kill -9, power cut), so a lock file left behind never keeps the program
// out, and whatever the environment says (a desktop autostart and a start over ssh or cron
// differ there), two starts in one folder meet at the same file. The file also holds the process
// number of its holder, but only for the second start's message: it never decides anything.
class InstanceLock {
public:
    // Takes the lock of dir if it is free.
    explicit InstanceLock(const wxString& dir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another program holds the lock of this directory.
    bool AnotherRunning() const { return another; }

    // Process number of the program that holds the lock, 0 when unknown.
    long RunningProcess() const;

    // The short message for a second start, naming the running program.
    wxString Message() const;

    // The lock file's name in the directory.
    static const char* const FileName;

private:
    wxString dir;
    int fd = -1;           // open, and locked unless another holds it
    bool another = false;
};

// Shows the message and returns false when another program runs in the lock's directory.
bool StartAllowed(const InstanceLock& lock);
