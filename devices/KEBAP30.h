// KEBA P30 charging station client: reports and commands over the station's UDP text protocol.
#pragma once
#include "DeviceWatch.h"
#include "KebaCommandMemory.h"
#include "KebaPacing.h"
#include "cUDP.h"
#include <atomic>
#include <cstdint>
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

// Reads the station's reports into the charging-station record and passes commands on, at the
// pace the station's programming guide asks for (KebaPacing, KebaCommandMemory). The single
// object is the global P30; every exchange runs on the control thread.
class KEBAP30 {
public:
    wxArrayString Lines;  // values of the last parsed report, in the order of the answer
    int32_t EnableSys = 0;
    int32_t EnableUser = 0;

    DeviceWatch watch{"KEBA P30"};  // logs the station going away and coming back

    // While the station does not answer (absent, or it missed its last read) a command still
    // goes out (a "disable" must reach a station that comes back), but the window waits only
    // this long for its acknowledgement, and a missing one does not count against the station.
    static constexpr int ShortWindowMs = 10;

    // Status of a command the station refused ("TCH-ERR..."): the command failed.
    static constexpr int32_t Refused = -7;

    // The station's answer to one request or command, or the transport's error text. A report
    // request takes only that report ("report 2" the answer whose ID is 2), any other text only
    // an acknowledgement ("TCH-..."); everything else in the window is dropped, and "-7" says
    // that only such datagrams came. A report request to a station that answered its last
    // request gets a second try after a lost datagram; a command does not (the same command
    // twice within 5 s is against the station's rules). Paced, never remembered: a raw exchange.
    wxString Poll(wxString ip, wxString text);

    // Releases go out as "currtime <mA> 1": the station's guide advises against a regular
    // "curr", a permanent setting, and "currtime" is dropped when the car is unplugged. As
    // "currtime" also ends a disable made with "ena 0", none goes out while the last "ena" asked
    // for was "ena 0" (the release is then not sent; the control repeats it after its "ena 1").
    // A station that refuses "currtime" (older firmware: "TCH-ERR") gets every release as
    // "curr" from then on, logged once.
    //
    // Sends one command's wire text when it changes what the station holds, and returns its
    // status: 0 for "TCH-OK", Refused for "TCH-ERR", the transport's code otherwise. A value the
    // station already holds is not sent again (0 without traffic). A command that may not go
    // out yet (the same text left less than 5 s ago, or the silence after "ena 0" runs) waits
    // and goes out with the next exchange that may; its result is then the failure of its last
    // sending, or 0. With always, the text goes out now whatever the memory says (the start-up
    // and shut-down sequences), after the pauses the pace asks for; what waited is dropped.
    int32_t Command(wxString ip, wxString wire, bool always);

    // The status of a station's answer to a command: 0 for an acknowledgement "TCH-OK...",
    // Refused for "TCH-ERR...", else the answer's leading number (the transport's codes).
    static int32_t AnswerCode(const wxString& answer);

    // While the station's detail window is open, every read also asks "report 100".
    void SetDetailWanted(bool wanted) { detailWanted = wanted; }

    // Back to the state at program start (memory, pace, reports wanted); for tests.
    void ResetForTesting();

    // True when answer is the report with this ID (its first entry, "2" for "report 2").
    static bool IsReport(const wxString& answer, const wxString& id);
    // True for the station's acknowledgement of a command, a text beginning "TCH-".
    static bool IsAcknowledgement(const wxString& answer);
    // What counts as the answer to request: its report for "report N", else an acknowledgement.
    static cUDP::Acceptor AcceptorFor(const wxString& request);

    // The report's values by position; the keys are not looked at. Also left in Lines.
    wxArrayString ParseReport(wxString answer);

    // Requests "report 2" and "report 3" (the control needs the car's power every cycle),
    // "report 1" at the first read and when the station answers again after being absent, and
    // "report 100" at the first read, when the plug crosses the connected threshold (a session
    // starts or ends) and while the detail window is open; copies each valid one into WallboxV.
    // Then sends what waited for its turn and, while the failsafe is set, the release that
    // keeps it from firing when due. 0 when every report asked for was valid, else the code of
    // the failed exchange (-7 for an answer that is not the valid report);
    // DeviceWatch::Absent (-11) without traffic while the station is absent and not due for a
    // probe.
    int32_t ReadRegister(wxString ip);

    // Copying one parsed report (Lines) into WallboxV; false, with nothing copied, when Lines
    // is not a valid report of that number.
    bool CopyReport1();
    bool CopyReport2();
    bool CopyReport3();
    bool CopyReport100();

private:
    void Meet(const wxString& ip);
    int32_t ReadReports(const wxString& ip);
    int32_t ReadReport(cUDP& udp, const wxString& ip, const char* id, bool (KEBAP30::*copy)(),
                       bool retry);
    int32_t Deliver(const wxString& ip, const wxString& wire);
    void Hold(const wxString& wire);
    void SendHeld(const wxString& ip);
    void KeepFailsafeQuiet(const wxString& ip);
    void NoteEnableWish(const wxString& wire);
    wxString AsSent(const wxString& wire) const;
    int32_t FallBackToPermanent(const wxString& ip, const wxString& timed);

    bool disableWanted = false;  // the last "ena" asked for was "ena 0"
    bool permanentOnly = false;  // the station refused "currtime": releases go as "curr"
    bool timedTaken = false;     // the station has acknowledged a "currtime"

    wxString stationIp;  // the station the memory below is about
    KebaPacing pacing;
    KebaCommandMemory memory;
    std::vector<wxString> held;  // commands waiting for their turn, oldest first
    void DropRedecided();
    bool identityWanted = true;  // "report 1" is due
    int connectedBefore = -1;    // AutoVerbunden at the last "report 100"; -1 before the first
    std::atomic<bool> detailWanted{false};

    // One request and its answer over a transport already listening on the station's port;
    // with retry, a second request after a window without an acceptable answer.
    wxString Ask(cUDP& udp, const wxString& ip, const wxString& text,
                 const cUDP::Acceptor& accept, bool retry, int windowMs);
    wxString Exchange(cUDP& udp, const wxString& ip, const wxString& text,
                      const cUDP::Acceptor& accept, int windowMs);
};
