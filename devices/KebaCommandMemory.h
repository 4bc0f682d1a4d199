// What the KEBA P30 was last told, so a command goes out only when it changes something.
#pragma once
#include <cstdint>
#include <map>
#include <wx/string.h>

// The station keeps a setting until it is told otherwise, and its programming guide asks for
// at least RepeatMs between two sendings of the same command. The control, though, repeats its
// release and its display text every cycle. This memory knows, per command ("curr",
// "currtime", "display", "ena", "failsafe"), the value the station acknowledged last, and when
// each text last left. Other texts ("start", "stop") are not remembered: each goes out as asked.
//
// "TCH-OK" only says that the datagram arrived; a "TCH-ERR" or no answer leaves the value
// untold, so the next call sends it again (once RepeatMs have passed since it left).
//
// The station's failsafe falls back to its failsafe current when no "curr", "currtime" or "ena"
// came within its timeout. While it is set, the told release (or "ena") is due again after half
// the timeout, so it never fires while the program runs.
class KebaCommandMemory {
public:
    static constexpr int64_t RepeatMs = 5000;

    enum class Verdict {
        Send,     // a new value, or a refresh that the failsafe needs
        Held,     // the station holds this value already: nothing to send
        TooSoon,  // this very text left less than RepeatMs ago: it has to wait
    };

    // The remembered command of a wire text ("curr" for "curr  6000"); "" when not remembered.
    static wxString Kind(const wxString& wire);

    Verdict Judge(const wxString& wire, int64_t nowMs, double failsafeTimeoutS) const;
    // The text that left at nowMs, and what the station answered: its status code (0 with
    // "TCH-OK", else the failure).
    void Sent(const wxString& wire, int64_t nowMs);
    void Answered(const wxString& wire, int32_t code, int64_t nowMs);
    // The failure of the last sending of this text, 0 when it did not fail.
    int32_t LastFailure(const wxString& wire) const;

    // The told release (else "ena") when the failsafe needs it now; "" when nothing is due.
    // A "currtime" is chosen only with timedAllowed: it would also end a disable.
    wxString RefreshDue(int64_t nowMs, double failsafeTimeoutS, bool timedAllowed) const;

    // The station has dropped what it held of this command ("currtime" when the car is
    // unplugged): the next one goes out again.
    void Untell(const wxString& kind) { told.erase(kind); }

    // The station may have restarted with its own settings (it was away): every value is
    // untold again. When each text left is kept: the pace of the wire does not change.
    void Forget();

private:
    bool RefreshIsDue(int64_t nowMs, double failsafeTimeoutS) const;
    void ForgetOldSendings(int64_t nowMs);

    std::map<wxString, wxString> told;        // by kind: the acknowledged text
    std::map<wxString, int64_t> sentAt;        // by text: when it last left (last RepeatMs)
    std::map<wxString, int32_t> failures;      // by text: the failure of its last sending
    bool lifeSign = false;                     // a release or "ena" was acknowledged
    int64_t lifeSignMs = 0;                    // when
};
