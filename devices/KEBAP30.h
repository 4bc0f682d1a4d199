// KEBA P30 charging station client: reports and commands over the station's UDP text protocol.
#pragma once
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

    // The station's answer to one request or command, or the transport's error text.
    wxString Poll(wxString ip, wxString text);

    // The report's values by position; the keys are not looked at. Also left in Lines.
    wxArrayString ParseReport(wxString answer);

    // Requests "report 1", "2", "3" and "100" and copies each valid one into WallboxV.
    // 0 when all four were valid, else the leading number of the failed answer.
    int32_t ReadRegister(wxString ip);

    // Copying one parsed report (Lines) into WallboxV; false, with nothing copied, when Lines
    // is not a valid report of that number.
    bool CopyReport1();
    bool CopyReport2();
    bool CopyReport3();
    bool CopyReport100();

private:
    // One request and its answer over a transport already listening on the station's port.
    wxString Exchange(class cUDP& udp, const wxString& ip, const wxString& text);
};
