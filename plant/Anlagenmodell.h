// A model of the plant the program controls: sun, house, home battery, grid, car and station.
#pragma once
#include "PlantPort.h"
#include <cstdint>
#include <functional>

// The station between the program and the car.
enum class StationTyp {
    Keba,    // measures the car's power and reports it one report late
    Phoenix  // charge controller without a meter: reports no power of its own
};

// The plant in simulated time: Step() advances the physics, the facade's reads see the state of
// the moment (PlantPort). Powers in W, energies in Wh, currents in A unless named otherwise.
// Made for many runs per second: a step allocates nothing.
class Anlagenmodell : public PlantPort {
public:
    // A home battery that behaves like the storage system: it takes what the house and the car
    // leave of the sun, up to its charge power, until full, and covers what they lack, up to its
    // discharge power, down to its reserve.
    struct Battery {
        double capacityWh = 10000;
        double maxChargeW = 3000;
        double maxDischargeW = 3000;
        double reservePercent = 10;
        double socPercent = 50;  // the state of charge now
    };

    // A car as real cars are: it starts a while after the station offers current, ramps towards
    // the offered current, takes nothing below its minimum, takes less when nearly full and
    // nothing once full.
    struct Car {
        double startDelayS = 3;    // from the offer of current to the first current
        double rampAPerS = 2;      // change of the current per second, up and down
        double minCurrentA = 6;    // below this offer the car takes nothing
        double maxCurrentA = 32;   // the car's own limit per phase
        int phases = 1;
        double capacityWh = 60000;
        double energyAtPlugInWh = 20000;
        double taperFromPercent = 90;  // above this the limit falls linearly to the minimum at 100
    };

    // Energy sums since the start (Wh) and the station's switchings.
    struct Counters {
        double solarWh = 0, houseWh = 0, carWh = 0;
        double carFromSunWh = 0, carFromBatteryWh = 0, carFromGridWh = 0;
        double gridImportWh = 0, gridExportWh = 0;
        double batteryChargeWh = 0, batteryDischargeWh = 0;
        // What the plant had to spare for the car while it could take it (plugged, not full, at
        // least its minimum power, in the station's steps), and how much of that reached the car.
        double spareForCarWh = 0, spareReachedCarWh = 0;
        int32_t enables = 0, disables = 0;       // the station switched on, off
        int32_t releaseChanges = 0;              // new current settings while switched on
    };

    std::function<double(int64_t ms)> solarW;  // generation at a simulated time
    std::function<double(int64_t ms)> houseW;  // house consumption without the car
    Battery battery;
    Car car;
    StationTyp station = StationTyp::Keba;
    double cableA = 32;  // the cable's (and the station's) limit
    // What counts as spare for the car: with the battery first, the battery's own charging
    // (up to its charge power until full) is not spare.
    bool batteryFirst = false;
    double phaseVolt = 230;

    void PlugIn();   // a car with car.energyAtPlugInWh arrives
    void Unplug();
    // Advances the physics by dtMs of simulated time, with the sun and the house at the new time.
    void Step(int64_t dtMs);

    int32_t Read(PlantRole role) override;
    int32_t Command(const wxString& command) override;

    // The state of the moment.
    int64_t TimeMs() const { return timeMs; }
    double SolarNowW() const { return solarNow; }
    double HouseNowW() const { return houseNow; }
    double BatteryNowW() const { return batteryNow; }  // + charging
    double GridNowW() const { return gridNow; }        // + import
    double CarNowW() const { return carA * phaseVolt * car.phases; }
    double CarCurrentA() const { return carA; }
    double CarEnergyWh() const { return carEnergyWh; }
    bool PluggedIn() const { return plugged; }
    bool CarFull() const { return carEnergyWh >= car.capacityWh; }
    bool StationOn() const { return stationOn; }
    double SettingMa() const { return settingMa; }  // the current the station holds, mA
    // The current the car may take now: the offer within the car's limits (0 when none).
    double OfferA() const;
    // What the plant has to spare for the car now (W; see Counters::spareForCarWh): what the
    // sun leaves the house (and the battery, when it comes first), when it is at least the
    // car's minimum, up to the car's limit. The car takes current in the station's steps (the
    // charge controller's whole amperes); inStationSteps counts the spare in them.
    double SpareForCarW(bool inStationSteps = true) const;
    const Counters& Sums() const { return sums; }

private:
    void StepCar(double dtS);
    void StepBattery(double dtS);
    void Count(double dtS);
    void ReadStorage();
    void ReadKeba();
    void ReadPhoenix();
    double TaperLimitA() const;

    int64_t timeMs = 0;
    double solarNow = 0, houseNow = 0, batteryNow = 0, gridNow = 0;
    bool plugged = false;
    bool stationOn = false;
    double settingMa = 0;
    double carA = 0;
    double offeredS = 0;  // how long current has been offered without a break
    double carEnergyWh = 0;
    double sessionStartWh = 0;  // the car's energy when the station's session began
    double reportedW = 0, reportedA = 0;  // the meter's values of the previous report
    Counters sums;
};
