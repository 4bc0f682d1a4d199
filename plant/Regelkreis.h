// The control in closed loop with the plant model: the real measurement cycle and cRegelung,
// every 2 simulated seconds, against an Anlagenmodell in place of the devices.
#pragma once
#include "Anlagenmodell.h"
#include "cRegelung.h"
#include <cstdint>

// For its lifetime the model is the plant: it answers every device read and station command
// (NET::plant), both clocks follow the model's simulated time, and the log writer and the
// session export are quiet. The constructor starts the control as at program start-up with the
// given parameters; the destructor gives the devices, the clocks and the logs back. One at a time,
// on a thread that owns the control's records (Globals.h): never beside a running control thread.
class Regelkreis {
public:
    static constexpr int64_t kLaufMs = 2000;  // simulated time per run

    // The control's settings (nurSonne, initBilanz, the battery rules, ...) are taken from
    // parameter, its run state starts afresh; sliderW is the power the user's slider allows.
    // The station and the vehicle (phases, capacity) are the model's.
    Regelkreis(Anlagenmodell& anlage, const cRegelung& parameter, int32_t sliderW = 22080);
    ~Regelkreis();
    Regelkreis(const Regelkreis&) = delete;
    Regelkreis& operator=(const Regelkreis&) = delete;

    // Steps the plant by kLaufMs, then runs one measurement cycle with the control.
    void Lauf();

    // Wall-clock seconds at simulated time 0 and the monotonic clock's start, ms.
    static constexpr int32_t kStartWall = 1781258400;  // 12-06-2026 10:00 UTC, a day in June
    static constexpr int64_t kStartMono = 5000000;

private:
    Anlagenmodell& anlage;
    PlantPort* vorherigeAnlage;
    bool warLeise;
};
