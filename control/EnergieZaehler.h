// Energy counters that only grow: grid import and export, solar, battery, the station, the session.
#pragma once
#include <cstdint>
#include <string>
#include <wx/string.h>

// Integrates the 2 s readings into Wh on the control thread and keeps the sums in a small
// file, replaced whole at most every kSichernMs and at the stop, so a restart continues them
// (a crash loses at most the last kSichernMs). Home automation may take each as a meter.
class EnergieZaehler {
public:
    struct Stand {
        double netzBezug = 0, netzEinspeisung = 0, solar = 0;  // Wh
        double speicherLadung = 0, speicherEntladung = 0;     // Wh
        double wallbox = 0;  // Wh the station has charged in its life
        // The session the two below belong to (its Startzeit) and what it charged, in all and
        // from the grid, Wh. Neither falls while the session runs, across a restart too.
        int32_t sessionStart = 0;
        double sessionEnergie = 0, sessionNetz = 0;
        // A measurement cycle has been booked since the start: before it, the records hold
        // their start values, which are no readings (not kept in the file).
        bool gemessen = false;
    };

    // One cycle's readings.
    struct Messung {
        bool anlageFrisch = false;  // grid, solar and battery were read in this cycle
        double netz = 0;            // W, positive = drawn from the grid
        double solar = 0;           // W
        double speicher = 0;        // W, positive = the battery charges
        bool stationFrisch = false;  // the station answered in this cycle
        double ladeleistung = 0;     // W
        double stationGesamt = 0;    // Wh of the station's own lifetime counter, 0: none
        int32_t sessionStatus = 0, sessionStart = 0;
        double geladeneW = 0;  // Wh the session has charged, as the control counts it
        double bezugWs = 0;    // W·s of it from the grid, as the control integrates it
    };

    static constexpr int64_t kSichernMs = 15 * 60 * 1000;
    // A longer step (a held-up cycle) is not known to have run at this moment's power.
    static constexpr int64_t kLaengsterSchrittMs = 10000;

    explicit EnergieZaehler(const wxString& datei = "Energiezaehler.cfg") : datei(datei) {}

    // Books a cycle taken at monotonic time jetztMs. The first call continues from the file;
    // the file is replaced when kSichernMs have passed since the last save.
    void Buchen(const Messung& m, int64_t jetztMs);
    // Books this cycle from the plant records (control thread, after the control's run).
    void Zyklus();
    // Raises a lifetime counter to at least wh: what an earlier run had already counted and
    // told others, when it ended before it could save (control thread).
    void Mindestens(double Stand::*zaehler, double wh);
    // Replaces the file with the sums now (at the stop); false when it could not be written.
    bool Sichern();
    const Stand& Werte() const { return stand; }
    // Forgets everything; the next cycle reads the file again (tests, a new control thread).
    void Reset();

    // The file's content and its reading; unknown keys and malformed numbers are ignored.
    static std::string Text(const Stand& stand);
    static Stand Parse(const std::string& bytes);

    // Whether a cycle's readings are fresh: every read that fed the plant's powers succeeded or
    // has no device; the station's last exchange succeeded.
    static bool AnlageFrisch(int32_t solarStatus, int32_t netzLesung, int32_t speicherLesung);
    static bool StationFrisch(int32_t wallboxStatus) { return wallboxStatus == 0; }

private:
    void Laden(int64_t jetztMs);
    void Integrieren(const Messung& m, int64_t schrittMs);
    void SessionBuchen(const Messung& m);

    wxString datei;
    bool geladen = false;
    Stand stand;
    int64_t letzteMs = 0, gesichertMs = 0;
    bool bezugBekannt = false;  // letzterBezugWs belongs to the running session
    double letzterBezugWs = 0;
};

// The program's counters, booked by the control thread.
extern EnergieZaehler Zaehler;
