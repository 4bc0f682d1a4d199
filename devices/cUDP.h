// UDP transport of the charging station: one text datagram out, one text datagram back.
#pragma once
#include <cstdint>
#include <functional>
#include <wx/string.h>

// Sends one datagram with SEND and waits briefly for the answer with RECEIVE. A short-lived
// local of its caller; no socket outlives the object.
class cUDP {
public:
    cUDP() = default;
    cUDP(const cUDP&) = delete;
    cUDP& operator=(const cUDP&) = delete;
    virtual ~cUDP();

    int32_t ErrCount = 0;  // kept for the record; SEND and RECEIVE do not count

    // One answer window: a round trip on a home network (a Pi on Wi-Fi sees 2-40 ms, spikes
    // of 100 ms) plus the station's own few ms.
    static constexpr int AnswerWindowMs = 100;

    // When set, failures are not written to Error.log but left in lastError for a caller that
    // logs them itself, throttled.
    bool quiet = false;
    wxString lastError;  // the error-log text of the last failure

    // Binds the socket that will hear the answer on the given port. Call it BEFORE the request
    // leaves: a station on the same network answers faster than a socket bound afterwards
    // could catch it. A fault here is reported (and logged) by the following RECEIVE, where
    // the caller looks for it, so the request is still sent: a "disable" must reach the
    // station even when its answer cannot be heard.
    void Listen(wxString ip, int port);

    // 0 sent; -1 no socket, -2 invalid address, -3 not ready, -5 send failed. After Listen the
    // datagram leaves from the listening socket (source port = the station's port).
    int32_t SEND(wxString message, wxString ip, int port);

    // The text of the first datagram from the address ip within AnswerWindowMs, or "-1", "-2",
    // "-4", "-6", "-8". Datagrams from any other sender are ignored. Without a Listen before, it
    // binds and closes its own socket; a socket bound by Listen stays open for further
    // exchanges of this object and is closed with it.
    wxString RECEIVE(wxString ip, int port);

    // As RECEIVE, but the answer is the first datagram from ip for which accept(text) is true;
    // every other one in the window (a late answer, a status push, garbage) is dropped and the
    // wait goes on until windowMs have passed. Then "-7" when the station sent only datagrams
    // that were not accepted, "-8" when it sent none.
    using Acceptor = std::function<bool(const wxString&)>;
    wxString RECEIVE(wxString ip, int port, const Acceptor& accept, int windowMs);

    // Drops whatever already waits on the listening socket (a late answer to an earlier
    // request), so the next RECEIVE sees only what arrives after the next SEND.
    void Discard();

private:
    void CloseListener();
    void Report(const wxString& text);
    wxString AwaitAnswer(const Acceptor& accept, int windowMs);

    int listener = -1;
    bool prepared = false;     // Listen has run (successfully or not)
    wxString listenFault;      // error text of a failed Listen, "" when bound
    wxString listenFaultLog;   // its error-log text
    uint32_t stationAddress = 0;  // network byte order
};
