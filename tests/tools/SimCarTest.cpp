// The simulated car behind both stations: start delay and ramp, seen through the program's own
// clients over loopback (the station's reads and the storage system's house figure).
#include "Globals.h"
#include "NET.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <cmath>
#include <thread>

namespace {
std::string Address(int n) {
    return "127.79." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(n);
}

constexpr double kHouseW = 500;
const char kKeba[] = "KEBA P30";
const char kPhoenix[] = "Phoenix Contact IEC61851-1";

// A frozen plant (the test steps its clock) with the house pinned, the sun down, the battery
// idle, and a car of the given delay and ramp behind the station.
class SimCarTest : public ScratchDirTest {
protected:
    void Start(const std::string& device, int n, std::vector<std::string> car) {
        station = Address(n);
        storage = Address(n + 100);
        const std::string kind = device == kKeba ? "--keba" : "--phoenix";
        std::vector<std::string> options{kind,    station,         "--s10",   storage,
                                         "--speed", "0",           "--set",   "plant house 500",
                                         "--set",   "plant solar 0", "--set", "plant battery 0"};
        options.insert(options.end(), car.begin(), car.end());
        sim = std::make_unique<SimulatorProcess>(options);
        ASSERT_TRUE(sim->ready()) << sim->ErrorOutput();
        Anlagenkonfig.S_Wallbox = device;
        Anlagenkonfig.S_WallboxIp = station;
        this->device = device;
    }

    // Releases the current and waits (bounded) until the station has taken it: the KEBA takes
    // a "currtime" 1 s after it arrived.
    void Release(int milliamps) {
        ASSERT_EQ(NET().SendCMDWallbox("freigeben " + std::to_string(milliamps)), 0);
        if (device != kKeba) return;
        const std::string taken = " max " + std::to_string(milliamps) + " ";
        for (int round = 0; round < 60; ++round) {
            if (sim->Command("keba status").find(taken) != std::string::npos) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << sim->Command("keba status");
    }

    // What the program reads: the station's charging flag and the car's power in the storage
    // system's house figure.
    struct Seen {
        bool charging;
        double carW;
    };
    Seen Read() {
        EXPECT_EQ(NET().ReadWallbox(device, station), 0);
        EXPECT_EQ(NET().ReadHaus("S10 E3DC", storage), 0);
        return {WallboxV.charging, Haus.Leistung - kHouseW};
    }

    std::string device, station, storage;
    std::unique_ptr<SimulatorProcess> sim;
};

// One phase at 230 V: watts for amperes.
double Watt(double amps) { return 230 * amps; }

// A car that waits 4 s and ramps at 2 A/s: nothing during the delay (the station reports a car
// that has not asked for charge yet), then 2 A more per second up to the release; a lower
// release is followed at once. Both stations, the options given on the command line.
TEST_F(SimCarTest, TheCarStartsLateAndRampsTowardTheRelease) {
    const struct {
        double stepS;     // plant time passing before the read
        int releaseMa;    // a new release before the step; 0: none
        bool charging;
        double amps;      // what the car draws after the step
    } steps[] = {
        {0, 16000, false, 0}, {3, 0, false, 0},   {2, 0, true, 2},    {3, 0, true, 8},
        {3.5, 0, true, 15},   {5, 0, true, 16},   {0, 10000, true, 10}, {1, 12000, true, 12},
    };
    int n = 1;
    for (const char* station : {kKeba, kPhoenix}) {
        ResetGlobals();
        Start(station, n++, {"--car-delay", "4", "--car-ramp", "2"});
        ASSERT_EQ(sim->Command(std::string(station == kKeba ? "keba" : "phoenix") + " phases 1"),
                  "ok");
        ASSERT_EQ(NET().SendCMDWallbox("enable"), 0);
        int i = 0;
        for (const auto& step : steps) {
            if (step.releaseMa) Release(step.releaseMa);
            ASSERT_EQ(sim->Command("plant step " + std::to_string(step.stepS)), "ok");
            const Seen seen = Read();
            EXPECT_EQ(seen.charging, step.charging) << station << " step " << i;
            EXPECT_NEAR(seen.carW, Watt(step.amps), 1) << station << " step " << i;
            ++i;
        }
        sim.reset();
    }
}

// Without the options the car follows at once, as before. With a delay a disable stops it, and
// the next enable waits out the delay again (a new start).
TEST_F(SimCarTest, EveryStartWaitsTheDelayAgain) {
    const struct {
        const char* simulator;  // a control command to the simulator first, or ""
        const char* program;    // a command through the program's facade, or ""
        double stepS;
        bool charging;
        double amps;
    } steps[] = {
        {"", "freigeben 6000", 0, true, 6},
        {"car delay 3", "disable", 0, false, 0},  // every station's car
        {"", "enable", 0, false, 0},      // the car waits again
        {"", "", 2.5, false, 0},
        {"", "", 1, true, 6},
    };
    Start(kPhoenix, 3, {});
    ASSERT_EQ(sim->Command("phoenix phases 1"), "ok");
    ASSERT_EQ(NET().SendCMDWallbox("enable"), 0);
    int i = 0;
    for (const auto& step : steps) {
        if (*step.simulator) {
            ASSERT_EQ(sim->Command(step.simulator), "ok");
        }
        if (*step.program) {
            ASSERT_EQ(NET().SendCMDWallbox(step.program), 0) << step.program;
        }
        ASSERT_EQ(sim->Command("plant step " + std::to_string(step.stepS)), "ok");
        const Seen seen = Read();
        EXPECT_EQ(seen.charging, step.charging) << "step " << i;
        EXPECT_NEAR(seen.carW, Watt(step.amps), 1) << "step " << i;
        ++i;
    }
    EXPECT_EQ(sim->Command("car ramp -1"), "error car: delay <s> or ramp <A/s>");
    EXPECT_EQ(sim->Command("plant step 3601"), "error plant step: 0 ... 3600 s");
}
}  // namespace
