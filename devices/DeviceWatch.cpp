// Reachability of the devices and the throttled error-log lines about it.
#include "DeviceWatch.h"
#include "Clock.h"
#include "Globals.h"
#include "MODBUS.h"
#include <algorithm>
#include <ctime>
#include <mutex>
#include <wx/intl.h>

namespace {
// Guards every watch and the registry: the summary line reads all of them.
std::mutex guard;
// The next summary line is due at this monotonic time (s); 0 while nothing is to tell.
int64_t nextSummary = 0;

wxString ClockTime(int32_t seconds) {
    const time_t t = seconds;
    struct tm local {};
    localtime_r(&t, &local);
    char text[16];
    if (std::strftime(text, sizeof text, "%H:%M", &local) == 0) text[0] = '\0';
    return text;
}

// One key per device: the address as parsed, so that a different spelling of the same address
// is the same device; text that does not parse counts as typed, less its blanks.
std::string DeviceKey(const wxString& address) {
    uint32_t parsed = 0;
    if (DottedDecimalAddress(address, parsed)) return "ip " + std::to_string(parsed);
    return "text " + wxString(address).Trim(true).Trim(false).ToStdString(wxConvUTF8);
}
}  // namespace

std::vector<DeviceWatch*>& DeviceWatch::All() {
    static std::vector<DeviceWatch*> watches;
    return watches;
}

DeviceWatch::DeviceWatch(const wxString& name) : name(name) {
    const std::lock_guard<std::mutex> lock(guard);
    All().push_back(this);
}

DeviceWatch::~DeviceWatch() {
    const std::lock_guard<std::mutex> lock(guard);
    std::vector<DeviceWatch*>& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void DeviceWatch::Reset() {
    failuresInARow = 0;
    absent = quiet = told = counted = false;
    absentSince = attempts = outages = lastOutage = 0;
    lastAttempt = 0;
    answeringSince = -1;
}

void DeviceWatch::ResetAll() {
    const std::lock_guard<std::mutex> lock(guard);
    for (DeviceWatch* watch : All()) {
        watch->Reset();
        watch->address.clear();
        watch->device.clear();
    }
    nextSummary = 0;
}

bool DeviceWatch::IsAbsent() const {
    const std::lock_guard<std::mutex> lock(guard);
    return absent;
}

bool DeviceWatch::IsAnswering() const {
    const std::lock_guard<std::mutex> lock(guard);
    return !absent && failuresInARow == 0;
}

bool DeviceWatch::Due(const wxString& at) {
    const std::lock_guard<std::mutex> lock(guard);
    const std::string key = DeviceKey(at);
    if (key != device) {
        Reset();  // another device now: nothing known about it
        device = key;
        address = at;
    }
    if (!absent) return true;
    return Clock::MonoS() - lastAttempt >= ProbeIntervalS;
}

void DeviceWatch::StartAfreshIfSteady(int64_t now) {
    if (quiet && answeringSince >= 0 && now - answeringSince >= QuietEndS) quiet = false;
}

void DeviceWatch::Answered() {
    const std::lock_guard<std::mutex> lock(guard);
    const int64_t now = Clock::MonoS();
    if (answeringSince < 0) answeringSince = now;
    if (absent && told) clogg.LogEntryError(name + " " + address + _(" antwortet wieder"));
    failuresInARow = attempts = 0;
    absent = told = counted = false;
    StartAfreshIfSteady(now);
    LogSummaryIfDue(now);
    if (!AnyToTell()) nextSummary = 0;
}

void DeviceWatch::Failed(const wxString& cause) {
    const std::lock_guard<std::mutex> lock(guard);
    const int64_t now = Clock::MonoS();
    StartAfreshIfSteady(now);
    lastAttempt = now;
    answeringSince = -1;
    if (absent) {
        ++attempts;
    } else if (++failuresInARow >= FailuresUntilAbsent) {
        absent = true;
        absentSince = Clock::Now();
        attempts = failuresInARow;
        if (quiet) {
            ++outages;
            lastOutage = absentSince;
            counted = true;
        } else {
            clogg.LogEntryError(name + " " + address + _(" keine Antwort") + " (" + cause + ")");
            quiet = told = true;
        }
        if (nextSummary == 0) nextSummary = now + SummaryIntervalS;
    }
    LogSummaryIfDue(now);
}

bool DeviceWatch::AnyToTell() {
    for (const DeviceWatch* watch : All())
        if (watch->absent || watch->quiet || watch->outages > 0) return true;
    return false;
}

// This device's part of the summary, empty when there is nothing to tell; starts the next
// hour's count.
wxString DeviceWatch::SummaryPart() {
    wxString part;
    if (outages > 0)
        part << " " << outages << (outages == 1 ? _(L" Ausfall") : _(L" Ausf\u00e4lle"))
             << _(", zuletzt ") << ClockTime(lastOutage);
    // An outage counted above is told by its count; one that lasts from before is told as such,
    // and its end then gets its own line.
    if (absent && !counted) {
        if (!part.empty()) part << ",";
        part << _(" seit ") << ClockTime(absentSince) << _(" ohne Antwort, ")
             << wxString::Format("%i", attempts) << _(" Versuche");
        told = true;
    }
    outages = 0;
    counted = false;
    return part.empty() ? part : name + " " + address + part;
}

// One line for all devices together, at most one an hour.
void DeviceWatch::LogSummaryIfDue(int64_t now) {
    if (nextSummary == 0 || now < nextSummary) return;
    wxString line;
    for (DeviceWatch* watch : All()) {
        const wxString part = watch->SummaryPart();
        if (part.empty()) continue;
        if (!line.empty()) line += "; ";
        line += part;
    }
    if (!line.empty()) clogg.LogEntryError(line);
    nextSummary = AnyToTell() ? now + SummaryIntervalS : 0;
}
