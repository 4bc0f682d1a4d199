// The pace of the datagrams to the KEBA P30, as the station's programming guide asks for it.
#pragma once
#include <cstdint>
#include <functional>
#include <wx/string.h>

// Keeps the datagrams to the station apart: at least GapMs between any two (reports included),
// and SilenceAfterDisableMs of nothing after "ena 0". A station that gets them faster drops
// some, which shows up here as lost answers and in the end as an absent station.
// Waiting means sleeping: the exchanges run on the control thread only, never on the window's.
class KebaPacing {
public:
    // The station's guide asks for 100 ms; a home network's jitter can bunch two datagrams
    // closer on their way (seen: 98 ms at the station after 100 ms here, at 25 ms delay), so
    // they leave 110 ms apart, and the silence after "ena 0" gets the same margin.
    static constexpr int64_t GapMs = 110;
    static constexpr int64_t SilenceAfterDisableMs = 2010;

    // Milliseconds until the next datagram may leave; 0 when it may leave now.
    int64_t WaitMs() const;
    // What is left of the silence after "ena 0"; 0 when there is none.
    int64_t SilenceLeftMs() const;
    // Sleeps as long as WaitMs() says, no longer.
    void AwaitTurn();
    // The text that has just left; "ena 0" starts the silence.
    void Sent(const wxString& text);

    // Tests replace the sleep (an empty function restores the real one). A replaced sleep is
    // told the wait on the program's clock alone; the real one also keeps the gaps in real
    // time, since a test that pins the program's clock cannot make the wire any slower.
    using Sleeper = std::function<void(int64_t ms)>;
    static void SetSleeperForTesting(Sleeper sleeper);

private:
    // The moments on one clock, in its own ticks (perMs ticks a millisecond).
    struct Moments {
        int64_t perMs = 1;
        bool any = false;       // a datagram left since the start
        int64_t last = 0;       // when the last one left
        int64_t silentUntil = 0;  // end of the silence after "ena 0"
        int64_t Wait(int64_t now) const;
        int64_t Silence(int64_t now) const;
        void Sent(int64_t now, bool disable);
    };
    static int64_t RealMicros();

    Moments program{1};    // on Clock::MonoMs()
    Moments real{1000};    // on the machine's steady clock, in µs: whole milliseconds would
                           // round a 99.2 ms gap up to 100
};
