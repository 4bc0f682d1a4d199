// The plant model: physics of sun, house, battery, grid, car and station, and the devices' reads.
#include "Anlagenmodell.h"
#include "Globals.h"
#include <algorithm>
#include <cmath>

namespace {
constexpr double kHourS = 3600;

// Moves value towards target by at most step.
double Approach(double value, double target, double step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

// The number after a command's keyword ("freigeben 16000" gives 16000), 0 without one.
double NumberAfter(const wxString& command, size_t from) {
    double value = 0;
    size_t i = from;
    while (i < command.length() && command[i] == ' ') ++i;
    for (; i < command.length() && command[i] >= '0' && command[i] <= '9'; ++i)
        value = value * 10 + (command[i] - '0');
    return value;
}

// Whole watts, as the storage system's registers carry them.
double Register(double watts) { return std::trunc(watts); }
}  // namespace

void Anlagenmodell::PlugIn() {
    plugged = true;
    carEnergyWh = car.energyAtPlugInWh;
    sessionStartWh = carEnergyWh;
    carA = 0;
    offeredS = 0;
    reportedW = reportedA = 0;
}

void Anlagenmodell::Unplug() {
    plugged = false;
    carA = 0;
    offeredS = 0;
}

double Anlagenmodell::TaperLimitA() const {
    const double percent = carEnergyWh / car.capacityWh * 100;
    const double limit = std::min(car.maxCurrentA, cableA);
    if (percent <= car.taperFromPercent || car.taperFromPercent >= 100) return limit;
    const double share = (percent - car.taperFromPercent) / (100 - car.taperFromPercent);
    return std::max(car.minCurrentA, limit - (limit - car.minCurrentA) * share);
}

double Anlagenmodell::OfferA() const {
    if (!plugged || !stationOn || CarFull()) return 0;
    const double offered = settingMa / 1000;
    if (offered < car.minCurrentA) return 0;
    return std::min(offered, TaperLimitA());
}

double Anlagenmodell::SpareForCarW(bool inStationSteps) const {
    if (!plugged || CarFull()) return 0;
    double spare = solarNow - houseNow;
    if (batteryFirst && battery.socPercent < 100) spare -= battery.maxChargeW;
    const double perAmpere = phaseVolt * car.phases;
    double amperes = std::min(spare / perAmpere, TaperLimitA());
    if (amperes < car.minCurrentA) return 0;
    if (inStationSteps && station == StationTyp::Phoenix) amperes = std::floor(amperes);
    return amperes * perAmpere;
}

void Anlagenmodell::Step(int64_t dtMs) {
    timeMs += dtMs;
    const double dtS = dtMs / 1000.0;
    solarNow = solarW ? std::max(0.0, solarW(timeMs)) : 0;
    houseNow = houseW ? std::max(0.0, houseW(timeMs)) : 0;
    StepCar(dtS);
    StepBattery(dtS);
    Count(dtS);
}

void Anlagenmodell::StepCar(double dtS) {
    const double offer = OfferA();
    if (offer <= 0) {
        carA = 0;  // the contactor opens, or the car stops: at once
        offeredS = 0;
        return;
    }
    offeredS += dtS;
    if (offeredS <= car.startDelayS) {
        carA = 0;
        return;
    }
    // A start within this step ramps only for the part of the step after the delay.
    const double rampS = carA < offer ? std::min(dtS, offeredS - car.startDelayS) : dtS;
    carA = Approach(carA, offer, car.rampAPerS * rampS);
    // A car that gets full within the step draws only what fills it: its mean current.
    const double roomWh = car.capacityWh - carEnergyWh;
    const double stepWh = CarNowW() * dtS / kHourS;
    if (stepWh > roomWh) carA *= roomWh / stepWh;
    carEnergyWh = std::min(car.capacityWh, carEnergyWh + CarNowW() * dtS / kHourS);
}

void Anlagenmodell::StepBattery(double dtS) {
    const double hours = dtS / kHourS;
    const double left = solarNow - houseNow - CarNowW();
    Battery& b = battery;
    if (left > 0) {
        const double roomW = b.capacityWh * (100 - b.socPercent) / 100 / hours;
        batteryNow = std::max(0.0, std::min({left, b.maxChargeW, roomW}));
    } else {
        const double storedW = b.capacityWh * (b.socPercent - b.reservePercent) / 100 / hours;
        batteryNow = -std::max(0.0, std::min({-left, b.maxDischargeW, storedW}));
    }
    b.socPercent += batteryNow * hours / b.capacityWh * 100;
    b.socPercent = std::clamp(b.socPercent, 0.0, 100.0);
    gridNow = houseNow + CarNowW() + batteryNow - solarNow;
}

void Anlagenmodell::Count(double dtS) {
    const double h = dtS / kHourS;
    const double carW = CarNowW();
    sums.solarWh += solarNow * h;
    sums.houseWh += houseNow * h;
    sums.carWh += carW * h;
    // The house takes the sun first, then the car; the battery covers the house first.
    const double fromSun = std::min(carW, std::max(0.0, solarNow - houseNow));
    const double discharge = std::max(0.0, -batteryNow);
    const double batteryToHouse = std::min(discharge, std::max(0.0, houseNow - solarNow));
    const double fromBattery = std::min(carW - fromSun, discharge - batteryToHouse);
    sums.carFromSunWh += fromSun * h;
    sums.carFromBatteryWh += fromBattery * h;
    sums.carFromGridWh += (carW - fromSun - fromBattery) * h;
    if (gridNow > 0) sums.gridImportWh += gridNow * h;
    else sums.gridExportWh -= gridNow * h;
    if (batteryNow > 0) sums.batteryChargeWh += batteryNow * h;
    else sums.batteryDischargeWh -= batteryNow * h;
    const double spare = SpareForCarW();
    sums.spareForCarWh += spare * h;
    sums.spareReachedCarWh += std::min(fromSun, spare) * h;
}

int32_t Anlagenmodell::Read(PlantRole role) {
    if (role == PlantRole::Wallbox) {
        if (station == StationTyp::Keba) ReadKeba();
        else ReadPhoenix();
        return 0;
    }
    ReadStorage();
    return 0;
}

// The storage system's read: every value whichever role asked; its house includes the car.
void Anlagenmodell::ReadStorage() {
    Solar.Leistung = Register(solarNow);
    Haus.Leistung = Register(houseNow + CarNowW());
    Speicher.Leistung = Register(batteryNow);
    Netz.Leistung = Register(gridNow);
    Solar.Notstrom = 2;  // not on emergency power
    Solar.BatterySOC = static_cast<int32_t>(battery.socPercent);
    Solar.Status = Haus.Status = Speicher.Status = Netz.Status = WR.Status = 0;
}

// The KEBA's reports 2 and 3. Its meter is one report behind: the power and currents it
// reports are those it measured at the previous report.
void Anlagenmodell::ReadKeba() {
    WallboxAnlage& w = WallboxV;
    w.State = carA > 0 ? 3 : 2;
    w.charging = w.State == 3;
    w.plug = plugged ? 7 : 0;
    w.AutoVerbunden = w.plug > 4;
    w.entsperrt = stationOn;
    w.Maxcurrent = stationOn ? std::min(settingMa, cableA * 1000) : 0;
    w.MaxcurrentHW = cableA * 1000;
    w.MaxcurrentUser = settingMa;
    w.Spannung1 = w.Spannung2 = w.Spannung3 = phaseVolt;
    const double milliamp = std::trunc(reportedA * 1000);
    w.Strom1 = milliamp;
    w.Strom2 = car.phases > 1 ? milliamp : 0;
    w.Strom3 = car.phases > 2 ? milliamp : 0;
    w.actLeistung = std::trunc(reportedW * 1000) / 1000;  // the station reports mW
    w.EnergieSession = std::trunc((carEnergyWh - sessionStartWh) * 10) / 10;
    reportedW = plugged ? CarNowW() : 0;
    reportedA = plugged ? carA : 0;
}

// The charge controller's four registers, taken as its client takes them: the power is the
// current setting times the phases the facade marked, as the controller has no meter.
void Anlagenmodell::ReadPhoenix() {
    WallboxAnlage& w = WallboxV;
    const bool charging = plugged && stationOn && settingMa >= 6000 && !CarFull();
    w.State = 2;
    w.plug = !plugged ? 4 : charging ? 8 : 5;
    w.charging = charging;
    w.AutoVerbunden = plugged;
    w.MaxcurrentHW = cableA * 1000;
    w.entsperrt = stationOn;
    w.Maxcurrent = w.entsperrt ? settingMa : 0;
    double watts = 0;
    if (w.Strom1 > 1000) watts += w.Spannung1 * w.Maxcurrent;
    if (w.Strom2 > 1000) watts += w.Spannung2 * w.Maxcurrent;
    if (w.Strom3 > 1000) watts += w.Spannung3 * w.Maxcurrent;
    w.actLeistung = w.entsperrt ? watts / 1000 : 0;
    if (!w.AutoVerbunden || !w.charging) {
        w.Maxcurrent = 0;
        w.actLeistung = 0;
        w.entsperrt = false;
    }
}

// Wide texts: the comparisons convert nothing.
int32_t Anlagenmodell::Command(const wxString& command) {
    if (command == L"enable") {
        if (!stationOn) ++sums.enables;
        stationOn = true;
    } else if (command == L"disable") {
        if (stationOn) ++sums.disables;
        stationOn = false;
    } else if (command.compare(0, 9, L"freigeben", 9) == 0) {
        double milliamp = NumberAfter(command, 9);
        // The charge controller holds whole amperes.
        if (station == StationTyp::Phoenix)
            milliamp = std::min(255.0, std::trunc(milliamp / 1000)) * 1000;
        if (milliamp != settingMa && stationOn) ++sums.releaseChanges;
        settingMa = milliamp;
    }
    return 0;  // the display, start, stop and failsafe change nothing the model knows
}
