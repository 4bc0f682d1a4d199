// The plant model's physics, and its answers through the device facade.
#include "Anlagenmodell.h"
#include "Globals.h"
#include "NET.h"
#include "TestSupport.h"
#include <cmath>

namespace {
class AnlagenmodellTest : public ScratchDirTest {
protected:
    void TearDown() override {
        NET::plant = nullptr;
        ScratchDirTest::TearDown();
    }
    // A plant with constant sun and house; the car waits unplugged.
    static void Constant(Anlagenmodell& a, double solarW, double houseW) {
        a.solarW = [solarW](int64_t) { return solarW; };
        a.houseW = [houseW](int64_t) { return houseW; };
    }
    // Installs the model behind the facade with the given station.
    static void Install(Anlagenmodell& a, StationTyp station) {
        a.station = station;
        Anlagenkonfig.S_Wallbox = station == StationTyp::Keba ? "KEBA P30"
                                                              : "Phoenix Contact IEC61851-1";
        Anlagenkonfig.S_WallboxIp = "127.0.0.2";
        NET::plant = &a;
    }
};

// The battery takes what the house leaves of the sun up to its charge power until full and
// covers the lack up to its discharge power down to its reserve; the grid is the rest.
TEST_F(AnlagenmodellTest, BatteryAndGridBalanceTheHouse) {
    const struct {
        double solarW, houseW, soc, batteryW, gridW;
    } cases[] = {
        {5000, 1000, 50, 3000, -1000},  // charge power reached: the rest is fed in
        {2000, 1000, 50, 1000, 0},
        {0, 1000, 50, -1000, 0},
        {0, 4000, 50, -3000, 1000},     // discharge power reached: the rest from the grid
        {0, 1000, 10, 0, 1000},         // at its reserve
        {5000, 1000, 100, 0, -4000},    // full
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.solarW << " W sun, " << c.houseW << " W house, "
                                        << c.soc << " %");
        Anlagenmodell a;
        Constant(a, c.solarW, c.houseW);
        a.battery.socPercent = c.soc;
        a.Step(2000);
        EXPECT_NEAR(a.BatteryNowW(), c.batteryW, 1e-6);
        EXPECT_NEAR(a.GridNowW(), c.gridW, 1e-6);
    }
}

// Over a day of changing sun with a car charging, every Wh is accounted for: what comes in
// (sun, grid, battery) goes out (house, car, feed-in, battery), and the car's share by source
// adds up to what it charged.
TEST_F(AnlagenmodellTest, EnergyIsConservedOverAChargingDay) {
    Anlagenmodell a;
    a.solarW = [](int64_t ms) { return 6000 * std::max(0.0, std::sin(ms / 3.6e6 * 0.26)); };
    a.houseW = [](int64_t ms) { return 500 + 300 * ((ms / 600000) % 2); };
    a.battery.socPercent = 30;
    a.PlugIn();
    a.Command("enable");
    a.Command("freigeben 10000");
    for (int i = 0; i < 43200; ++i) a.Step(2000);
    const Anlagenmodell::Counters& s = a.Sums();
    EXPECT_NEAR(s.solarWh + s.gridImportWh + s.batteryDischargeWh,
                s.houseWh + s.carWh + s.gridExportWh + s.batteryChargeWh, 1e-6 * s.solarWh);
    EXPECT_NEAR(s.carFromSunWh + s.carFromBatteryWh + s.carFromGridWh, s.carWh, 1e-6 * s.carWh);
    EXPECT_GT(s.carFromGridWh, 0);   // the nights
    EXPECT_GT(s.carFromSunWh, 0);
    EXPECT_NEAR(a.CarEnergyWh() - a.car.energyAtPlugInWh, s.carWh, 1e-6 * s.carWh);
    EXPECT_LE(s.spareReachedCarWh, s.spareForCarWh);
}

// The car starts after its delay, ramps at its rate, takes nothing below its minimum, less
// when nearly full and nothing once full.
TEST_F(AnlagenmodellTest, CarStartsLateRampsAndStopsWhenFull) {
    Anlagenmodell a;
    Constant(a, 0, 0);
    a.car.startDelayS = 3;
    a.car.rampAPerS = 2;
    a.car.capacityWh = 10000;
    a.car.energyAtPlugInWh = 8000;  // 80 %: below the taper
    a.car.taperFromPercent = 90;
    a.PlugIn();
    a.Command("enable");
    a.Command("freigeben 16000");
    const double expected[] = {0, 0, 0, 2, 4, 6, 8, 10, 12, 14, 16, 16};
    for (double amperes : expected) {
        a.Step(1000);
        EXPECT_DOUBLE_EQ(a.CarCurrentA(), amperes) << "at " << a.TimeMs() << " ms";
    }
    a.Command("freigeben 5000");  // below the car's minimum: it stops at once
    a.Step(1000);
    EXPECT_EQ(a.CarCurrentA(), 0);
    a.Command("freigeben 16000");  // and starts again after its delay
    for (int i = 0; i < 3; ++i) a.Step(1000);
    EXPECT_EQ(a.CarCurrentA(), 0);
    a.Step(1000);
    EXPECT_GT(a.CarCurrentA(), 0);
    double tapered = 16;
    while (!a.CarFull() && a.TimeMs() < 4 * 3600 * 1000) {
        a.Step(10000);
        if (a.CarEnergyWh() > 9500 && !a.CarFull()) tapered = std::min(tapered, a.CarCurrentA());
    }
    EXPECT_TRUE(a.CarFull());
    EXPECT_LT(tapered, 16);
    EXPECT_GE(tapered, a.car.minCurrentA);
    a.Step(2000);
    EXPECT_EQ(a.CarNowW(), 0);
    EXPECT_DOUBLE_EQ(a.CarEnergyWh(), a.car.capacityWh);
}

// The facade takes the model for every device: the storage read fills all four meter records
// (the house with the car), the KEBA's meter runs one report behind, the charge controller has
// none and reports whole amperes times the vehicle's phases. Commands the controller has no
// use for never reach the model, and the tests' command hook is not asked.
TEST_F(AnlagenmodellTest, FacadeReadsAndCommandsTheModel) {
    for (StationTyp station : {StationTyp::Keba, StationTyp::Phoenix}) {
        SCOPED_TRACE(station == StationTyp::Keba ? "KEBA" : "Phoenix");
        ResetGlobals();
        int hooked = 0;
        NET::commandHook = [&hooked](const wxString&) { return ++hooked, int32_t{0}; };
        Anlagenmodell a;
        Constant(a, 6000, 1000);
        a.car.phases = 3;
        a.car.startDelayS = 0;
        a.car.rampAPerS = 100;
        Auto.Daten.Phasen = 3;
        Install(a, station);
        a.PlugIn();
        NET net;
        EXPECT_EQ(net.SendCMDWallbox("enable"), 0);
        EXPECT_EQ(net.SendCMDWallbox("freigeben 10500"), 0);
        EXPECT_EQ(net.SendCMDWallbox("Anzeige 7245"), station == StationTyp::Keba ? 0 : -9);
        EXPECT_EQ(hooked, 0);
        EXPECT_TRUE(a.StationOn());
        a.Step(2000);
        const double carW = a.CarNowW();
        ASSERT_GT(carW, 0);
        EXPECT_EQ(net.ReadSolar("S10 E3DC", "127.0.0.1"), 0);
        EXPECT_EQ(Solar.Leistung, 6000);
        EXPECT_EQ(Haus.Leistung, std::trunc(1000 + carW));
        EXPECT_EQ(Netz.Leistung, std::trunc(a.GridNowW()));
        EXPECT_EQ(Speicher.Leistung, std::trunc(a.BatteryNowW()));
        EXPECT_EQ(Netz.Status, 0);
        EXPECT_EQ(net.ReadWallbox(Anlagenkonfig.S_Wallbox, "127.0.0.2"), 0);
        EXPECT_TRUE(WallboxV.AutoVerbunden);
        EXPECT_TRUE(WallboxV.entsperrt);
        if (station == StationTyp::Keba) {
            EXPECT_EQ(WallboxV.Maxcurrent, 10500);
            EXPECT_EQ(WallboxV.actLeistung, 0);  // measured at the report before
            a.Step(2000);
            net.ReadWallbox(Anlagenkonfig.S_Wallbox, "127.0.0.2");
            EXPECT_NEAR(WallboxV.actLeistung, carW, 1e-3);
            EXPECT_EQ(WallboxV.Strom3, 10500);
        } else {
            EXPECT_EQ(WallboxV.Maxcurrent, 10000);  // whole amperes
            EXPECT_EQ(WallboxV.actLeistung, 3 * 230 * 10);
            EXPECT_EQ(WallboxV.plug, 8);
        }
        EXPECT_EQ(net.SendCMDWallbox("disable"), 0);
        EXPECT_FALSE(a.StationOn());
        EXPECT_EQ(a.Sums().enables, 1);
        EXPECT_EQ(a.Sums().disables, 1);
        a.Unplug();
        net.ReadWallbox(Anlagenkonfig.S_Wallbox, "127.0.0.2");
        EXPECT_FALSE(WallboxV.AutoVerbunden);
        NET::plant = nullptr;
    }
}
}  // namespace
