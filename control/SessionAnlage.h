// Charging session record: the program's own session accounting and the charge-timer target.
#pragma once
#include <cstdint>
#include <climits>
#include <ctime>
#include <wx/datetime.h>
#include <wx/string.h>

// Times are seconds since the epoch in a signed 32-bit integer.
class SessionAnlage {
public:
    int32_t status = 0;  // 0 none yet, 1 started, 2 released, 4 ended, 5 ended and logged
    int32_t status_old = 0;
    struct tm* tempTimestruct = nullptr;
    int32_t temptime = 0;
    int32_t oldtime = 0;
    int32_t newtime = 0;
    char resultTime[20] = {};
    int32_t Startzeit = 0;
    int32_t Endzeit = 0;
    int32_t Sessiondauer = 0;
    double verfuegbarP = 0;
    double freigegebeneP = 0;
    double currentP = 0;
    double geladeneW = 0;  // Wh
    int32_t lastStartzeit = 0, lastEndzeit = 0, lastSessiondauer = 0;
    double lastgeladeneW = 0;
    int32_t Phasen = -1;
    int32_t Summenspannung = 230;   // V, divisor from power to current
    int32_t NetzTimerBezug = 0;     // s of grid assistance in the current stretch
    int32_t NetzTimerKeinBezug = 120;  // s of surplus still needed before grid assistance
    // Monotonic ms of this and the previous control run (energy step, assistance budget) and
    // of the session's start and end (its duration); kein = not yet.
    static constexpr int64_t kein = INT64_MIN;
    int64_t newMono = kein;
    int64_t oldMono = kein;
    int64_t StartMono = kein;
    int64_t EndMono = kein;
    float Bezugcount = 0;   // W·s from the grid
    float Ladungcount = 0;  // W·s charged
    float Oekobilaz = 0;    // percent not drawn from the grid
    // What earlier rows and summaries of this session already counted (one that went on
    // across a restart): Wh, Wh of them from the grid, the end of the last such row (0: none).
    int32_t gebuchtW = 0;
    int32_t gebuchtNetzW = 0;
    int32_t gebuchtBis = 0;
    int32_t Vorladung = 0;  // percent at the start of charging
    wxString Fahrzeug;
    int32_t ZielProzent = 0;
    int32_t ZielDatum = 0;
    int32_t ZielStunden = 0, ZielMinuten = 0;
    bool TimerStarted = false;
    wxDateTime TimerTarget;
    int32_t Stopcountdown = 0;
};
