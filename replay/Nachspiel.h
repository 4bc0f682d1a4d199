// The replay: the recorded plant (sun and house as recorded, the home battery as a model of the
// storage system, the car at the station for each recorded session) run through the real
// measurement cycle and control every 2 simulated seconds while a car is plugged in.
#pragma once
#include "Aufzeichnung.h"
#include "Bilanz.h"
#include "Variante.h"
#include <functional>
#include <string>

// The home battery as the records show it. Energies in Wh of usable capacity, powers in W.
struct Speicherdaten {
    double kapazitaetWh = 0;
    double ladenW = 0;     // charging power
    double entladenW = 0;  // discharging power
    double startWh = 0;    // content at the first record
    double mindestensWh = 0;  // the widest range its content took: it holds at least that
    bool vollLeerGesehen = false;  // capacity from a swing between full and empty, else assumed
};

// Estimates the battery: its power (both ways) is the largest minute mean; its capacity is the energy
// that went in or out between a moment it was full (surplus fed into the grid while it took
// nothing) and one it was empty (a deficit drawn from the grid while it gave nothing), the
// median over all such swings; without any swing, twice the widest range its content took (at
// least 5 kWh), with the start in the middle, so the replay's battery is neither full nor empty
// where the real one was not.
Speicherdaten SchaetzeSpeicher(const std::vector<EnergySample>& minuten);

// Figures of the recording itself, booked as a replay books its own.
Ergebnis Aufgezeichnet(const Aufzeichnung& a);

// Replays the recording with the variant's settings (an empty variant: as recorded). Runs in
// the process's working folder, where the control's own logs land; the caller makes that a
// private one. fortschritt gets the share done (0 ... 1) now and then. False with a message when
// a plausibility check failed (energy not conserved, more sun to the car than there was).
// Sets the control's globals and the clocks; not for a process whose control thread runs.
bool Nachspielen(const Aufzeichnung& a, const Variante& v, const Speicherdaten& speicher,
                 Ergebnis& ergebnis, std::string& fehler,
                 const std::function<void(double)>& fortschritt = {});

// The battery as the variant sets it (Speicher_kWh, Speicher_kW), the estimate otherwise.
Speicherdaten SpeicherFuer(const Variante& v, const Speicherdaten& geschaetzt);
