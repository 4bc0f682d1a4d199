// Whether a device answers: which devices to try in this cycle, and the few error-log lines
// that tell the user when one goes away, stays away and comes back.
#pragma once
#include <cstdint>
#include <vector>
#include <wx/string.h>

// One per device. Every exchange of a device client starts with Due() and ends with Answered()
// or Failed().
//
// Why: a device that has vanished costs the whole event loop its full answer wait in every
// cycle, and its client used to log each failed attempt. After two failed attempts in a row
// (one lost packet on a busy network must not count as "gone") the device is absent: it is
// tried again only every ProbeIntervalS seconds, so over a minute the window waits for it about
// one cycle in five; the cycles in between return Absent at once and the status bar says
// "abwesend". Only a device that answered its last attempt gets the full waits for commands and
// a second try after a loss, so the cycle in which a device vanishes waits for one read only.
// Error.log gets one line when it goes, one summary line an hour for all absent devices
// together, and one line when it answers again.
class DeviceWatch {
public:
    static constexpr int32_t Absent = -11;           // status of a skipped exchange
    static constexpr int FailuresUntilAbsent = 2;     // attempts in a row
    static constexpr int32_t ProbeIntervalS = 10;     // s between tries of an absent device
    static constexpr int32_t SummaryIntervalS = 3600; // s between summary lines

    explicit DeviceWatch(const wxString& name);  // the device as Error.log names it, "S10"
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // True when the device at address should be tried now: always while it answers, every
    // ProbeIntervalS seconds while it is absent. A new address starts afresh.
    bool Due(const wxString& address);
    void Answered();
    // One failed attempt; cause is the fixed text of what went wrong ("S10 connect Fehler").
    void Failed(const wxString& cause);

    bool IsAbsent() const { return absent; }
    // Answered at its last attempt (or never tried): worth the full wait and a second try.
    // A device that missed its last attempt gets one try of a read and only a short wait for
    // a command, so a device that has just vanished costs its first cycle one read's waits.
    bool IsAnswering() const { return !absent && failuresInARow == 0; }

    // Back to the start state (answering, nothing counted) for every watch; for tests.
    static void ResetAll();

private:
    void Reset();
    static void LogSummaryIfDue(int32_t now);
    static std::vector<DeviceWatch*>& All();

    wxString name;
    wxString address;
    int failuresInARow = 0;
    bool absent = false;
    int32_t absentSince = 0;    // s since the epoch
    int32_t attempts = 0;       // tries since absentSince
    int32_t lastAttempt = 0;    // s since the epoch
};
