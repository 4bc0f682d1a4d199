// The state file "LaufendeSession.cfg": what a charge needs to go on as one after a restart.
#pragma once
#include <cstdint>
#include <string>
#include <wx/string.h>

// The open session as the program last wrote it: at its stop, and at most once a minute while
// a car is connected. Energies of the whole session so far, and what of them earlier rows of
// "Sessions.csv" and summaries of "Session.log" already count ("gebucht"), so the next row
// counts only the rest.
struct SessionStand {
    bool offen = false;         // a session was open (a car connected) when this was written
    bool programmende = false;  // written at the program's stop, after its summary and row
    wxString station;           // the station's device name and address
    wxString stationIp;
    wxString sessionId;         // the KEBA P30's session identity and "E start" (report 100);
    wxString eStart;            // empty for the charge controller, which has none
    int32_t startzeit = 0;      // s since the epoch
    int32_t stand = 0;          // s since the epoch, when this was written
    double geladeneW = 0;       // Wh
    double ladungcount = 0;     // W·s charged, as the control integrates it
    double bezugcount = 0;      // W·s of that from the grid
    int32_t gebuchtW = 0;       // Wh already counted by rows and summaries of this session
    int32_t gebuchtNetzW = 0;   // Wh of grid energy among them
    int32_t gebuchtBis = 0;     // end of the last such row, s; 0 when none

    // The file's text: one "key=value" line each.
    std::string Text() const;
    // Reads the text; unknown keys and lines without "=" are skipped, numbers take their
    // leading number. False (and offen false) when it holds no usable open session.
    static bool Lesen(const std::string& bytes, SessionStand& stand);

    static const char* const kDatei;  // "LaufendeSession.cfg" in the working directory
    // Replaces the file whole and durably (it must survive a power cut); false when it failed.
    bool Schreiben() const;
    // The file's open session; false when there is none or no file.
    static bool Laden(SessionStand& stand);
};
