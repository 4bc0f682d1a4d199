// The simulated car's start delay and ramp.
#include "SimCar.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Accepts only a whole finite number in 0..high. strtod must consume all the text, so "5s", "" and
// "nan" fail and leave value untouched.
bool ParseSeconds(const std::string& text, double high, double& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > high)
        return false;
    value = parsed;
    return true;
}
}  // namespace

void SimCar::Offer(double offerMa) {
    const bool stands = offerMa > 0;
    if (stands && !offerStands) {  // a new start: the car waits, then ramps up from nothing
        waitedS = 0;
        drawn = 0;
    }
    offerStands = stands;
    // A lower offer caps what has been drawn at once; a higher offer is left to the ramp in
    // Follow.
    drawn = stands ? std::min(drawn, offerMa) : 0;
}

void SimCar::Follow(double offerMa, double seconds) {
    Offer(offerMa);
    if (!offerStands || seconds <= 0) return;
    // Example: delay 5 s, 3 s already waited, a step of 4 s gives waitLeft 2 and so 2 s of ramp.
    // At 2 A/s that adds 4000 mA, capped at the offer.
    const double waitLeft = std::max(0.0, startDelayS - waitedS);
    waitedS += seconds;
    const double rampS = seconds - waitLeft;  // what is left of the step after the delay
    if (rampS <= 0) return;
    drawn = rampAmpsPerS > 0 ? std::min(offerMa, drawn + rampAmpsPerS * 1000 * rampS) : offerMa;
}

bool SimCar::Charging(double offerMa) const {
    if (!(offerMa > 0)) return false;
    // If Follow has not yet seen an offer standing, only a car with no start delay counts as
    // charging.
    return offerStands ? waitedS >= startDelayS : startDelayS <= 0;
}

double SimCar::DrawnMilliamps(double offerMa) const {
    if (!Charging(offerMa)) return 0;
    if (rampAmpsPerS <= 0) return offerMa;
    return offerStands ? std::min(drawn, offerMa) : 0;
}

std::string SimCar::Control(const std::vector<std::string>& words) {
    double value = 0;
    if (words.size() == 2 && words[0] == "delay" && ParseSeconds(words[1], 3600, value)) {
        startDelayS = value;
        return "ok";
    }
    if (words.size() == 2 && words[0] == "ramp" && ParseSeconds(words[1], 1000, value)) {
        rampAmpsPerS = value;
        return "ok";
    }
    return "error car: delay <s> or ramp <A/s>";
}
