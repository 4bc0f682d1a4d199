// The simulated house: solar generation, house load, home battery, the cars and the grid.
#pragma once
#include <string>
#include <vector>

// Anything that charges a car (a charge controller, a charging station) tells the plant what
// the car draws right now.
class SimCarLoad {
public:
    virtual ~SimCarLoad() = default;
    virtual double CarPowerW() const = 0;  // W, >= 0
};

// The powers of one moment. Signs as the storage system reports them: battery positive while
// charging, grid positive while drawing from the grid.
struct SimPowers {
    double solarW = 0;
    double houseW = 0;  // consumption without the cars
    double carW = 0;    // all cars together
    double batteryW = 0;
    double gridW = 0;
    double socPercent = 0;
    int notstrom = 2;   // emergency-power state: 1 = house on emergency power, 2 = not active

    // What the storage system reports as house consumption: it includes the cars.
    double HouseWithCarsW() const { return houseW + carW; }
};

// Time of day, solar curve and house load drive the battery; the grid balances the rest.
// Every value can be pinned for tests ("plant solar 4000"); speed 0 freezes the clock.
class SimPlant {
public:
    SimPlant();

    void AddCarLoad(const SimCarLoad* load);

    // Moves the clock by realSeconds x speed and charges or discharges the battery.
    void Advance(double realSeconds);

    // The powers now, with the cars' present draw.
    SimPowers Now() const;

    // "solar|house|battery|soc|notstrom <value|free>", "time HH:MM", "speed <factor>", "status".
    // Returns a reply line starting with "ok" or "error".
    std::string Control(const std::vector<std::string>& words);

    double secondsOfDay = 12 * 3600.0;
    double speed = 1;  // simulated seconds per real second

private:
    double SolarCurveW() const;
    double HouseCurveW() const;

    std::vector<const SimCarLoad*> loads;
    double soc = 60;
    // Pinned values; NaN means "follow the model".
    double pinSolar, pinHouse, pinBattery;
    int notstrom = 2;
};
