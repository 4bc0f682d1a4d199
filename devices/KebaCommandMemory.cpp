// What the station was told and when each command left: which command goes out now.
#include "KebaCommandMemory.h"

namespace {
// Only these kinds restart the station's failsafe timeout, so only they are re-sent when a refresh
// is due; a held "display" or "failsafe" is never repeated for the failsafe's sake.
bool KeepsTheFailsafeQuiet(const wxString& kind) {
    return kind == "curr" || kind == "currtime" || kind == "ena";
}
}  // namespace

wxString KebaCommandMemory::Kind(const wxString& wire) {
    // BeforeFirst gives the whole text when it has no space, so "start" is its own word and falls
    // through to "" (not remembered).
    const wxString word = wire.BeforeFirst(' ');
    if (word == "curr" || word == "currtime" || word == "display" || word == "ena" ||
        word == "failsafe")
        return word;
    return "";
}

bool KebaCommandMemory::RefreshIsDue(int64_t nowMs, double failsafeTimeoutS) const {
    // Written as a negated comparison so that a zero, negative or NaN timeout all mean the
    // failsafe is off.
    if (!(failsafeTimeoutS > 0)) return false;
    if (!lifeSign) return true;
    // Half the timeout: with 30 s, 30000 / 2 = 15000 ms, so a life sign acknowledged at 100000
    // makes the refresh due from 115000.
    return nowMs - lifeSignMs >= static_cast<int64_t>(failsafeTimeoutS * 1000) / 2;
}

KebaCommandMemory::Verdict KebaCommandMemory::Judge(const wxString& wire, int64_t nowMs,
                                                    double failsafeTimeoutS) const {
    const wxString kind = Kind(wire);
    if (kind.empty()) return Verdict::Send;
    const auto known = told.find(kind);
    // Held needs the very same text acknowledged: told "curr 8000" and a new "curr 6000" is a new
    // value and goes on to the repeat check.
    const bool holds = known != told.end() && known->second == wire;
    if (holds && !(KeepsTheFailsafeQuiet(kind) && RefreshIsDue(nowMs, failsafeTimeoutS)))
        return Verdict::Held;
    const auto left = sentAt.find(wire);
    // Checked after Held, so even a refresh the failsafe needs waits when this exact text left
    // less than RepeatMs ago.
    if (left != sentAt.end() && nowMs - left->second < RepeatMs) return Verdict::TooSoon;
    return Verdict::Send;
}

void KebaCommandMemory::ForgetOldSendings(int64_t nowMs) {
    for (auto it = sentAt.begin(); it != sentAt.end();) {
        // Entries older than RepeatMs can no longer cause TooSoon, so pruning on each sending
        // keeps the map to the texts of the last 5 s.
        if (nowMs - it->second >= RepeatMs) it = sentAt.erase(it);
        else ++it;
    }
}

void KebaCommandMemory::Sent(const wxString& wire, int64_t nowMs) {
    if (Kind(wire).empty()) return;
    ForgetOldSendings(nowMs);
    sentAt[wire] = nowMs;
}

void KebaCommandMemory::Answered(const wxString& wire, int32_t code, int64_t nowMs) {
    const wxString kind = Kind(wire);
    if (kind.empty()) return;
    if (code != 0) {
        failures[wire] = code;
        // The station may or may not have taken it: nothing is known about this command now.
        told.erase(kind);
        return;
    }
    failures.erase(wire);
    told[kind] = wire;
    if (KeepsTheFailsafeQuiet(kind)) {
        // Only an acknowledgement restarts the refresh clock; a sending with no or a failed answer
        // leaves the failsafe due.
        lifeSign = true;
        lifeSignMs = nowMs;
    }
}

int32_t KebaCommandMemory::LastFailure(const wxString& wire) const {
    const auto found = failures.find(wire);
    return found == failures.end() ? 0 : found->second;
}

wxString KebaCommandMemory::RefreshDue(int64_t nowMs, double failsafeTimeoutS,
                                       bool timedAllowed) const {
    if (!RefreshIsDue(nowMs, failsafeTimeoutS)) return "";
    // The order decides when several are told: "curr" comes before "currtime", which comes before
    // "ena".
    for (const char* kind : {"curr", "currtime", "ena"}) {
        if (!timedAllowed && wxString(kind) == "currtime") continue;
        const auto known = told.find(kind);
        if (known != told.end()) return known->second;
    }
    return "";
}

void KebaCommandMemory::Forget() {
    told.clear();
    failures.clear();
    // sentAt is kept, so a text that left within RepeatMs is still TooSoon after Forget.
    lifeSign = false;
}
