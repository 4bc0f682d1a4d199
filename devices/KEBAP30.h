// KEBA P30 charging station client: reports and commands over the station's UDP text protocol.
#pragma once
#include "DeviceWatch.h"
#include "cUDP.h"
#include <cstdint>
#include <wx/arrstr.h>
#include <wx/string.h>

// Reads the station's four reports into the charging-station record and passes commands on.
// The single object is the global P30.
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

    // The station's answer to one request or command, or the transport's error text. A report
    // request takes only that report ("report 2" the answer whose ID is 2), any other text only
    // an acknowledgement ("TCH-..."); everything else in the window is dropped, and "-7" says
    // that only such datagrams came. A station that answered its last request gets a second
    // try after a lost datagram.
    wxString Poll(wxString ip, wxString text);

    // True when answer is the report with this ID (its first entry, "2" for "report 2").
    static bool IsReport(const wxString& answer, const wxString& id);
    // True for the station's acknowledgement of a command, a text beginning "TCH-".
    static bool IsAcknowledgement(const wxString& answer);
    // What counts as the answer to request: its report for "report N", else an acknowledgement.
    static cUDP::Acceptor AcceptorFor(const wxString& request);

    // The report's values by position; the keys are not looked at. Also left in Lines.
    wxArrayString ParseReport(wxString answer);

    // Requests "report 1", "2", "3" and "100" and copies each valid one into WallboxV.
    // 0 when all four were valid, else the code of the failed exchange (-7 for an answer that
    // is not the valid report); DeviceWatch::Absent (-11) without traffic while the station is
    // absent and not due for a probe.
    int32_t ReadRegister(wxString ip);

    // Copying one parsed report (Lines) into WallboxV; false, with nothing copied, when Lines
    // is not a valid report of that number.
    bool CopyReport1();
    bool CopyReport2();
    bool CopyReport3();
    bool CopyReport100();

private:
    // One request and its answer over a transport already listening on the station's port;
    // with retry, a second request after a window without an acceptable answer.
    wxString Ask(cUDP& udp, const wxString& ip, const wxString& text,
                 const cUDP::Acceptor& accept, bool retry, int windowMs);
    wxString Exchange(cUDP& udp, const wxString& ip, const wxString& text,
                      const cUDP::Acceptor& accept, int windowMs);
};
