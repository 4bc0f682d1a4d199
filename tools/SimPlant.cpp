// The simulated house.
#include "SimPlant.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr double PeakSolarW = 8000;
constexpr double BatteryWh = 10000;
constexpr double BatteryMaxW = 3000;
constexpr double BatteryMinSoc = 5;

// Accepts only a whole, finite number; empty text, trailing characters, inf and nan are rejected.
bool ParseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

std::string Number(double value) {
    char text[32];
    // Status values are rounded to whole numbers.
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}
}  // namespace

// NaN in a pin means "follow the daily curve"; any number fixes the value.
SimPlant::SimPlant() : pinSolar(NAN), pinHouse(NAN), pinBattery(NAN) {}

void SimPlant::AddCarLoad(const SimCarLoad* load) { loads.push_back(load); }

double SimPlant::SolarCurveW() const {
    const double hour = secondsOfDay / 3600.0;
    if (hour <= 6 || hour >= 20) return 0;
    // Zero from 06:00 to 20:00 exclusive; in between a 14-hour sine arc raised to 1.5 peaks at
    // 13:00 with 8000 W. At 09:00 sin(3π/14) ≈ 0.62, so about 3940 W.
    return PeakSolarW * std::pow(std::sin(M_PI * (hour - 6) / 14), 1.5);
}

double SimPlant::HouseCurveW() const {
    const double hour = secondsOfDay / 3600.0;
    // The base load is 350 W with ±60 W of ripple, plus 250 W from 6 to 9 and 600 W from 17 to 22.
    double load = 350 + 60 * std::sin(hour * 7.0);  // fridge, standby, small ripple
    if (hour >= 6 && hour < 9) load += 250;         // breakfast
    if (hour >= 17 && hour < 22) load += 600;       // cooking, lights
    return load;
}

SimPowers SimPlant::Now() const {
    SimPowers p;
    p.solarW = std::isnan(pinSolar) ? SolarCurveW() : pinSolar;
    p.houseW = std::isnan(pinHouse) ? HouseCurveW() : pinHouse;
    for (const SimCarLoad* load : loads) p.carW += load->CarPowerW();
    p.socPercent = soc;
    p.notstrom = notstrom;
    // A positive batteryW charges the battery. It takes the surplus or covers the deficit up to
    // 3000 W, charging only below 100 % and discharging only above 5 %. Example: solar 2000, house
    // 500, car 4000 gives a surplus of -2500, so the battery delivers 2500 W and the grid balance
    // is 0.
    const double surplus = p.solarW - p.houseW - p.carW;
    if (!std::isnan(pinBattery))
        p.batteryW = pinBattery;
    else if (surplus > 0 && soc < 100)
        p.batteryW = std::min(surplus, BatteryMaxW);
    else if (surplus < 0 && soc > BatteryMinSoc)
        p.batteryW = std::max(surplus, -BatteryMaxW);
    // Positive means drawing from the grid, negative means feeding into it.
    p.gridW = p.houseW + p.carW + p.batteryW - p.solarW;
    return p;
}

void SimPlant::Advance(double realSeconds) {
    const double seconds = realSeconds * speed;
    if (seconds <= 0) return;
    const SimPowers p = Now();
    // Energy in Wh is W × s / 3600, taken as a share of 10000 Wh: 3000 W for 60 simulated seconds
    // adds 50 Wh, that is 0.5 %.
    soc = std::clamp(soc + p.batteryW * seconds / 3600.0 / BatteryWh * 100.0, 0.0, 100.0);
    // The time of day wraps at midnight.
    secondsOfDay = std::fmod(secondsOfDay + seconds, 86400.0);
}

std::string SimPlant::Control(const std::vector<std::string>& words) {
    if (words.size() == 1 && words[0] == "status") {
        const SimPowers p = Now();
        return "ok solar " + Number(p.solarW) + " house " + Number(p.houseW) + " car " +
               Number(p.carW) + " battery " + Number(p.batteryW) + " grid " + Number(p.gridW) +
               " soc " + Number(p.socPercent) + " notstrom " + std::to_string(p.notstrom);
    }
    if (words.size() != 2) return "error plant: expected a name and a value";
    const std::string& name = words[0];
    const std::string& text = words[1];
    if (name == "time") {
        int hour = 0, minute = 0;
        char rest = 0;
        // The trailing %c makes input such as "12:30x" return 3 and be rejected.
        if (std::sscanf(text.c_str(), "%d:%d%c", &hour, &minute, &rest) != 2 || hour < 0 ||
            hour > 23 || minute < 0 || minute > 59)
            return "error plant time: expected HH:MM";
        secondsOfDay = hour * 3600.0 + minute * 60.0;
        return "ok";
    }
    double value = NAN;
    // "free" releases a pin back to its curve; this works only for solar, house and battery, while
    // the other names need a number.
    const bool free = text == "free";
    if (!free && !ParseNumber(text, value)) return "error plant " + name + ": not a number";
    if (name == "solar") pinSolar = free ? NAN : value;
    else if (name == "house") pinHouse = free ? NAN : value;
    else if (name == "battery") pinBattery = free ? NAN : value;
    else if (name == "soc" && !free && value >= 0 && value <= 100) soc = value;
    else if (name == "notstrom" && !free && value >= 0 && value <= 255) notstrom = int(value);
    else if (name == "speed" && !free && value >= 0 && value <= 100000) speed = value;
    else return "error plant: unknown name or value out of range";
    return "ok";
}
