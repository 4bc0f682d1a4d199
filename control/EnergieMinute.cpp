// Energy record per minute of the monotonic clock, from time-weighted means.
#include "EnergieMinute.h"
#include "NumberText.h"
#include "Takt.h"
#include <algorithm>

void EnergieMinute::Count(const Probe& probe, int64_t fromMs, int64_t toMs) {
    if (toMs <= fromMs) return;
    const double s = static_cast<double>(toMs - fromMs) / 1000;
    sums.solar += probe.solar * s;
    sums.netz += probe.netz * s;
    sums.speicher += probe.speicher * s;
    sums.haus += probe.haus * s;
    sums.wallboxP += probe.wallboxP * s;
    sums.wallboxRel += probe.wallboxRel * s;
    coveredS += s;
}

// Each mean truncated towards zero (a mean of -1.5 W is written -1).
wxString EnergieMinute::Text() const {
    auto mean = [this](double sum) { return wxString::Format("%i", TruncInt(sum / coveredS)); };
    return "Solar: " + mean(sums.solar) + " Netz: " + mean(sums.netz) + " Batterie: " +
           mean(sums.speicher) + " Haus: " + mean(sums.haus) + " Wallbox_P: " +
           mean(sums.wallboxP) + " Wallbox_Rel: " + mean(sums.wallboxRel);
}

// The part of [fromMs, toMs] inside the running minute.
void EnergieMinute::CountPart(const Probe& probe, int64_t fromMs, int64_t toMs) {
    const int64_t startMs = std::max(fromMs, minuteStartMs);
    if (toMs <= startMs) return;
    Count(probe, startMs, toMs);
    ++runs;
}

std::vector<wxString> EnergieMinute::Add(int64_t nowMs, const Probe& probe) {
    // The first run stands for one period, as the control thread waits one before it.
    const int64_t before = started ? lastRunMs : nowMs - kZyklusMs;
    const int64_t fromMs = std::max(before, nowMs - kLaengsteProbeMs);
    if (!started) minuteStartMs = fromMs;
    started = true;
    lastRunMs = std::max(lastRunMs, nowMs);
    std::vector<wxString> records;
    while (nowMs >= minuteStartMs + kMinuteMs) {
        const int64_t endMs = minuteStartMs + kMinuteMs;
        CountPart(probe, fromMs, endMs);
        if (coveredS > 0) records.push_back(Text());
        sums = Probe();
        coveredS = 0;
        runs = 0;
        minuteStartMs = endMs;
        // Minutes that no run reached are skipped: nothing is known about them.
        if (fromMs > minuteStartMs)
            minuteStartMs += (fromMs - minuteStartMs) / kMinuteMs * kMinuteMs;
    }
    CountPart(probe, fromMs, nowMs);
    return records;
}
