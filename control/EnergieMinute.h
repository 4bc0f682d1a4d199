// The energy record: time-weighted means of the control runs inside one minute.
#pragma once
#include <cstdint>
#include <vector>
#include <wx/string.h>

// Collects the runs' powers into one record per minute of the monotonic clock. Each run's
// reading stands for the time since the run before it, so a slow run weighs more and a skipped
// one leaves no hole in the mean; the minute ends on the clock, not after a count of runs, so
// neither stretches a record. A run counts for at most kLaengsteProbeMs before it: after a
// longer pause (the computer asleep, the control held up) nothing is known about the time in
// between, and a minute without any run writes no record.
class EnergieMinute {
public:
    static constexpr int64_t kMinuteMs = 60000;
    static constexpr int64_t kLaengsteProbeMs = 10000;

    // One run's powers, W.
    struct Probe {
        double solar = 0, netz = 0, speicher = 0, haus = 0, wallboxP = 0, wallboxRel = 0;
    };

    // Adds the run at nowMs; the texts of the records it completes (most often none, at most
    // two after a pause), in the layout of "Energy.log".
    std::vector<wxString> Add(int64_t nowMs, const Probe& probe);

    // Runs and time-weighted sums (W·s) of the record being collected.
    int32_t Runs() const { return runs; }
    const Probe& Sums() const { return sums; }

    void Reset() { *this = EnergieMinute(); }

private:
    void Count(const Probe& probe, int64_t fromMs, int64_t toMs);
    void CountPart(const Probe& probe, int64_t fromMs, int64_t toMs);
    wxString Text() const;

    bool started = false;
    int64_t minuteStartMs = 0;
    int64_t lastRunMs = 0;
    Probe sums;        // W·s
    double coveredS = 0;
    int32_t runs = 0;
};
