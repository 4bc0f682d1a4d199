// What the window shows of the control's state: one copy made by the control thread per cycle.
#pragma once
#include "EnergieZaehler.h"
#include "Globals.h"
#include <cstdint>
#include <wx/string.h>

// Copies of the records, taken together at the end of a cycle so they belong to one moment.
// The window's thread reads only this; it never touches the control's records.
struct Snapshot {
    Wechselrichter WR;
    SolarAnlage Solar;
    HausAnlage Haus;
    SpeicherAnlage Speicher;
    NetzAnlage Netz;
    WallboxAnlage WallboxV;
    SessionAnlage Session;
    cAuto Auto;
    cRegelung Regelung;  // the parameters in force and the last run's available power
    int32_t SliderValue = 0;
    int32_t RegelCounter = 0;
    // The station has failed to answer for long enough that its field shows the failure.
    bool stationFailureShown = false;
    int32_t stationFailure = 0;  // status of the last failed station read
    // A warning the control left for the user; a new one has a higher number.
    wxString hinweis;
    uint64_t hinweisNr = 0;
    uint64_t cycles = 0;      // control runs so far
    uint64_t angewendet = 0;  // number of the last message the control has applied
    int32_t zeit = 0;         // wall time of the cycle, s since the epoch
    EnergieZaehler::Stand Zaehlerstand;  // the counters that only grow
};

// Copies the control's records into a snapshot (on the control thread).
void FillSnapshot(Snapshot& s);
