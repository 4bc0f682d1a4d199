// Reachability of the devices and the throttled error-log lines about it.
#include "DeviceWatch.h"
#include "Clock.h"
#include "Globals.h"
#include <algorithm>
#include <ctime>
#include <wx/intl.h>

namespace {
// The next summary line is due at this time (s since the epoch); 0 while no device is absent.
int32_t nextSummary = 0;

wxString ClockTime(int32_t seconds) {
    const time_t t = seconds;
    struct tm local {};
    localtime_r(&t, &local);
    char text[16];
    if (std::strftime(text, sizeof text, "%H:%M", &local) == 0) text[0] = '\0';
    return text;
}
}  // namespace

std::vector<DeviceWatch*>& DeviceWatch::All() {
    static std::vector<DeviceWatch*> watches;
    return watches;
}

DeviceWatch::DeviceWatch(const wxString& name) : name(name) { All().push_back(this); }

DeviceWatch::~DeviceWatch() {
    std::vector<DeviceWatch*>& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DeviceWatch::Reset() {
    failuresInARow = 0;
    absent = false;
    absentSince = attempts = lastAttempt = 0;
}

void DeviceWatch::ResetAll() {
    for (DeviceWatch* watch : All()) {
        watch->Reset();
        watch->address.clear();
    }
    nextSummary = 0;
}

bool DeviceWatch::Due(const wxString& at) {
    if (at != address) {
        Reset();  // another device now: nothing known about it
        address = at;
    }
    if (!absent) return true;
    const int32_t now = Clock::Now();
    // A clock set back must not stop the probes for good.
    return now - lastAttempt >= ProbeIntervalS || now < lastAttempt;
}

void DeviceWatch::Answered() {
    if (absent) clogg.LogEntryError(name + " " + address + _(" antwortet wieder"));
    Reset();
    bool anyAbsent = false;
    for (const DeviceWatch* watch : All()) anyAbsent = anyAbsent || watch->absent;
    if (!anyAbsent) nextSummary = 0;
}

void DeviceWatch::Failed(const wxString& cause) {
    const int32_t now = Clock::Now();
    lastAttempt = now;
    if (absent) {
        ++attempts;
        LogSummaryIfDue(now);
        return;
    }
    if (++failuresInARow < FailuresUntilAbsent) return;
    absent = true;
    absentSince = now;
    attempts = failuresInARow;
    if (nextSummary == 0) nextSummary = now + SummaryIntervalS;
    clogg.LogEntryError(name + " " + address + _(" keine Antwort") + " (" + cause + ")");
}

// One line for all absent devices together, at most one an hour.
void DeviceWatch::LogSummaryIfDue(int32_t now) {
    if (nextSummary == 0 || now < nextSummary) return;
    wxString line;
    for (const DeviceWatch* watch : All()) {
        if (!watch->absent) continue;
        if (!line.empty()) line += "; ";
        line += watch->name + " " + watch->address + _(" seit ") + ClockTime(watch->absentSince) +
                _(" ohne Antwort, ") + wxString::Format("%i", watch->attempts) + _(" Versuche");
    }
    clogg.LogEntryError(line);
    nextSummary = now + SummaryIntervalS;
}
