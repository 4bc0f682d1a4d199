// A charge that goes on across a restart of the program stays one session.
#pragma once
#include "SessionAnlage.h"
#include "SessionStand.h"
#include <climits>
#include <cstdint>

// Keeps the open session in "LaufendeSession.cfg" (at the program's stop, at a session's end,
// and at most once a minute while a car is connected) and, after a restart, decides once
// whether the station still holds that session: the KEBA P30 by its session identity and
// "E start" (report 100), the charge controller, which has none, by a car that was connected
// when the program stopped and is connected again within kLueckeOhneIdS. Runs on the control
// thread, called by the charge control.
class SessionFortsetzung {
public:
    enum class Urteil {
        Keine,       // nothing saved, or decided already
        Warten,      // the station has not told yet what it holds
        Fortsetzen,  // the same session: take it up
        Neu          // another session, or the car left: the saved one is over
    };
    // Longest time without the program after which a car at the charge controller still
    // counts as the same, s: a restart or a reboot of the computer, not a car that left and came.
    static constexpr int32_t kLueckeOhneIdS = 900;
    // Least time between two writes while a car is connected, ms (an SD card).
    static constexpr int64_t kSchreibabstandMs = 60000;

    // Reads the file once, at the control's first run.
    void Laden();
    // The verdict about the saved session, given whether a car is connected and whether this
    // run's station read succeeded. A verdict other than Warten is given once.
    Urteil Entscheiden(bool verbunden, bool stationGelesen, int32_t now);
    // After Fortsetzen: the saved session into the records (start, energy, grid share, what
    // earlier rows counted). The run's monotonic time sets the start's monotonic stamp.
    void Uebernehmen(int32_t now);
    // After Neu: the saved session as a record to summarise when no summary was written at the
    // program's stop (kill -9, a power cut); false when there is nothing to add. The file then
    // holds no open session.
    bool Nachtragen(SessionAnlage& alt);
    // At the end of a run with a car connected: writes the open session when due.
    void Merken();
    // A session ends (Session in state 4): at the program's stop the file keeps it open, with
    // what its summary counts; otherwise it holds no open session any more. Called before the
    // summary and the row, so a power cut between the two never counts energy twice.
    void SessionEnde(bool programmende);

private:
    SessionStand Aktuell() const;
    void Schreiben(const SessionStand& stand);

    bool geladen = false;
    bool wartet = false;  // a saved session awaits the verdict
    SessionStand gespeichert;
    bool geschrieben = false;  // the file holds the session now open
    int64_t letztesMs = INT64_MIN;
    double letzteW = -1;
    float letzteLadung = -1;
};
