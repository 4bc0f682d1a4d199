// The whole program against the simulated plant behind a home network: 25 ms each way to the
// storage system and the station, one packet in a hundred lost. Readings arrive, a session
// starts and current is released. Needs a private network namespace with iptables; skips with
// the reason otherwise.
#include "Globals.h"
#include "NetworkDelay.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <thread>
#include <chrono>
#include <memory>

namespace {
const char kS10[] = "127.0.0.65";
const char kKeba[] = "127.0.0.66";

class ProgramHomeNetworkTest : public ScratchDirTest {};

TEST_F(ProgramHomeNetworkTest, ChargesFromTheSurplusAtWifiDelays) {
    NetworkDelay storage(kS10, 25, 1.0, 11), station(kKeba, 25, 1.0, 12);
    if (!storage.active()) GTEST_SKIP() << storage.whyNot();
    ASSERT_TRUE(station.active()) << station.whyNot();
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged", "--set",
                          "keba push each"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));

    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit(false);  // the test plays the control thread
    int storageRead = 0, stationRead = 0;
    // Cycles 2 s apart as the control thread runs them: the station's pace counts real time.
    for (int cycle = 0; cycle < 20; ++cycle) {
        const auto start = std::chrono::steady_clock::now();
        frame->RunCycleHere();
        std::this_thread::sleep_until(start + std::chrono::milliseconds(2000));
        storageRead += Solar.Status == 0;
        stationRead += WallboxV.Status == 0;
    }
    EXPECT_GE(storageRead, 17) << ReadFileBytes("Error.log");
    EXPECT_GE(stationRead, 17);
    EXPECT_EQ(Solar.Leistung, 8000);
    EXPECT_TRUE(WallboxV.AutoVerbunden);
    EXPECT_TRUE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.State, 3);
    EXPECT_GT(WallboxV.Maxcurrent, 6000);
    const std::vector<std::string> sessions = ReadFileLines("Session.log");
    ASSERT_FALSE(sessions.empty());
    EXPECT_NE(sessions[0].find("Session gestartet"), std::string::npos);
    frame.reset();
}
}  // namespace
