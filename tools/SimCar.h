// The car behind a simulated station: a start delay and a ramp, as real cars follow a release.
#pragma once
#include <string>
#include <vector>

// A real car starts drawing a few seconds after the station offers a current and then takes
// its time to follow: its current rises at a limited rate toward the offer. It never draws more
// than it is offered: a lower offer is followed at once (IEC 61851 gives the car 5 s; taking
// it at once keeps the station's reading an upper bound). With no delay and no ramp (the
// defaults) the car draws the offer the moment it is made.
class SimCar {
public:
    // What the car draws while the station offers offerMa (0 when it offers none: no release,
    // disabled, or below the 6 A a car takes), mA: 0 during the start delay. An offer that
    // changed since the last Follow counts as it will from the next one.
    double DrawnMilliamps(double offerMa) const;
    // True once the start delay is over while an offer stands: the car has asked for charge.
    bool Charging(double offerMa) const;
    // Moves the car on by seconds of plant time under the station's offer.
    void Follow(double offerMa, double seconds);

    // "delay <s>" and "ramp <A/s>" (0: at once); an "ok" or "error" reply line.
    std::string Control(const std::vector<std::string>& words);
    double startDelayS = 0;
    double rampAmpsPerS = 0;

private:
    void Offer(double offerMa);

    double drawn = 0;       // mA, what the ramp has reached
    double waitedS = 0;     // plant seconds since the offer began
    bool offerStands = false;
};
