// Whether a device answers: which devices to try in this cycle, and the few error-log lines
// that tell the user when one goes away, stays away and comes back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

// One per device. Every exchange of a device client starts with Due() and ends with Answered()
// or Failed(). Only the control thread uses the watches; the registry of all watches behind the
// shared summary line is locked all the same, so watches made on other threads (tests) are safe.
//
// Why: a device that has vanished costs the whole event loop its full answer wait in every
// cycle, and its client used to log each failed attempt. After two failed attempts in a row
// (one lost packet on a busy network must not count as "gone") the device is absent: it is
// tried again only every ProbeIntervalS seconds, so over a minute the window waits for it about
// one cycle in five; the cycles in between return Absent at once and the status bar says
// "abwesend". Only a device that answered its last attempt gets the full waits for commands and
// a second try after a loss, so the cycle in which a device vanishes waits for one read only.
//
// Error.log gets one line when a device goes, one summary line an hour for all devices with
// something to tell, and one line when it answers again. A device that comes and goes (answers
// one try in three, say) would write such a pair every few cycles, so after its first line
// going away the device is quiet: further outages and their ends are only counted and the
// hourly summary tells them ("S10 127.0.0.2 120 Ausfälle, zuletzt 14:32"). An outage that the
// log has told as lasting (its own line, or a summary listing it "ohne Antwort") still gets its
// line when it ends, so the log never leaves a device gone that is back. A device that has
// answered for QuietEndS seconds in a row starts afresh. Every duration counts on the
// monotonic clock; the wall clock only gives the times the lines name.
class DeviceWatch {
public:
    static constexpr int32_t Absent = -11;           // status of a skipped exchange
    static constexpr int FailuresUntilAbsent = 2;     // attempts in a row
    static constexpr int32_t ProbeIntervalS = 10;     // s between tries of an absent device
    static constexpr int32_t SummaryIntervalS = 3600; // s between summary lines
    static constexpr int32_t QuietEndS = 600;         // s of answers in a row that end quiet

    explicit DeviceWatch(const wxString& name);  // the device as Error.log names it, "S10"
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // True when the device at address should be tried now: always while it answers, every
    // ProbeIntervalS seconds while it is absent. Another device starts afresh; the address
    // counts as parsed, so "127.0.0.2" and "127.000.000.002" are one device (the lines name it
    // as it was first given).
    bool Due(const wxString& address);
    void Answered();
    // One failed attempt; cause is the fixed text of what went wrong ("S10 connect Fehler").
    void Failed(const wxString& cause);

    bool IsAbsent() const;
    // Answered at its last attempt (or never tried): worth the full wait and a second try.
    // A device that missed its last attempt gets one try of a read and only a short wait for
    // a command, so a device that has just vanished costs its first cycle one read's waits.
    bool IsAnswering() const;

    // Back to the start state (answering, nothing counted) for every watch; for tests.
    static void ResetAll();

private:
    void Reset();
    void StartAfreshIfSteady(int64_t now);
    wxString SummaryPart();
    static void LogSummaryIfDue(int64_t now);
    static bool AnyToTell();
    static std::vector<DeviceWatch*>& All();

    wxString name;
    wxString address;            // as first given
    std::string device;          // the parsed address: which device this is
    int failuresInARow = 0;
    bool absent = false;
    int32_t absentSince = 0;     // wall clock, s since the epoch, for the lines only
    int32_t attempts = 0;        // tries since absentSince
    int64_t lastAttempt = 0;     // monotonic s
    int64_t answeringSince = -1; // monotonic s of the first answer in a row; -1 after a failure
    bool quiet = false;          // its first line is written: outages are counted, not logged
    bool told = false;           // the log says the present outage lasts
    bool counted = false;        // the present outage is among the counted ones
    int32_t outages = 0;         // outages counted since the last summary
    int32_t lastOutage = 0;      // wall clock of the newest counted one
};
