// The device clients on a network like a home's: every packet to and from the simulated
// devices held 25 ms each way (a 50 ms round trip, as a Pi on Wi-Fi sees it), one in a hundred
// lost. Needs a private network namespace with iptables; skips with the reason otherwise.
#include "Globals.h"
#include "KEBAP30.h"
#include "NET.h"
#include "NetworkDelay.h"
#include "OrventoFrame.h"
#include "PHOENIX1.h"
#include "S10E3DC.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <chrono>
#include <thread>
#include <functional>

namespace {
const char kS10[] = "127.0.0.51";
const char kKeba[] = "127.0.0.52";
const char kPhoenix[] = "127.0.0.53";
constexpr int kOneWayMs = 25;
constexpr double kLossPercent = 1.0;

using Steady = std::chrono::steady_clock;

struct Outcome {
    int good = 0;
    int rounds = 0;
    Steady::duration slowestGood{};
    std::vector<int32_t> failures;
};

// Runs read `rounds` times; each must be 0 to count as good.
Outcome Repeat(int rounds, const std::function<int32_t()>& read) {
    Outcome outcome;
    outcome.rounds = rounds;
    for (int i = 0; i < rounds; ++i) {
        const Steady::time_point start = Steady::now();
        const int32_t result = read();
        const Steady::duration took = Steady::now() - start;
        if (result == 0) {
            ++outcome.good;
            outcome.slowestGood = std::max(outcome.slowestGood, took);
        } else {
            outcome.failures.push_back(result);
        }
    }
    return outcome;
}

std::string Describe(const Outcome& outcome) {
    std::string text = std::to_string(outcome.good) + " of " + std::to_string(outcome.rounds) +
                       " good; failures:";
    for (int32_t code : outcome.failures) text += " " + std::to_string(code);
    return text;
}

class HomeNetworkTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* address : {kS10, kKeba, kPhoenix}) {
            delays.push_back(std::make_unique<NetworkDelay>(address, kOneWayMs, kLossPercent, 7));
            if (!delays.back()->active()) GTEST_SKIP() << delays.back()->whyNot();
        }
        ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    }
    SimulatorProcess sim{{"--s10", kS10, "--keba", kKeba, "--phoenix", kPhoenix, "--speed", "0",
                          "--set", "plant solar 6000", "--set", "keba car plugged", "--set",
                          "phoenix car plugged"}};
    std::vector<std::unique_ptr<NetworkDelay>> delays;
};

TEST_F(HomeNetworkTest, TheStorageSystemIsRead) {
    S10E3DC reader;
    const Outcome outcome = Repeat(12, [&] { return reader.ReadRegister(kS10, "40068"); });
    // A lost packet may cost one read now and then, never the readings.
    EXPECT_GE(outcome.good, 10) << Describe(outcome);
    EXPECT_EQ(Solar.Modell, "S10 E AIO Pro");
    // The delay is real: a connection and eight exchanges take at least nine round trips.
    EXPECT_GE(outcome.slowestGood, std::chrono::milliseconds(9 * 2 * kOneWayMs));
}

TEST_F(HomeNetworkTest, TheStationIsReadAndCommanded) {
    KEBAP30 station;
    Outcome outcome = Repeat(15, [&] { return station.ReadRegister(kKeba); });
    EXPECT_GE(outcome.good, 14) << Describe(outcome);
    EXPECT_EQ(WallboxV.plug, 7);
    EXPECT_GE(outcome.slowestGood, std::chrono::milliseconds(4 * 2 * kOneWayMs));
    // A new value each time: the station ignores the same command again within 5 s.
    int current = 6000;
    outcome = Repeat(15, [&] {
        current += 100;
        return NET::KebaAnswerCode(station.Poll(kKeba, wxString::Format("curr %i", current)));
    });
    // A command is not asked twice (the station ignores a repeat within 5 s): a lost datagram
    // costs that command, and the control's next run sends it again.
    EXPECT_GE(outcome.good, 13) << Describe(outcome);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (sim.Command("keba status").find(" curr 7500 ") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5100));
        station.Poll(kKeba, "curr 7500");
    }
    EXPECT_NE(sim.Command("keba status").find(" curr 7500 "), std::string::npos);
}

// The station's own status pushes and late answers arrive in the middle of the exchanges and
// are never taken for an answer.
TEST_F(HomeNetworkTest, PushesAndLateAnswersAreNoAnswers) {
    ASSERT_EQ(sim.Command("keba push each"), "ok");
    KEBAP30 station;
    ASSERT_EQ(NET::KebaAnswerCode(station.Poll(kKeba, "ena 1")), 0);  // the last commander
    ASSERT_EQ(sim.Command("keba fault late 120 report 1 times 1"), "ok");
    int current = 9990;  // a new value each time: the same command within 5 s is ignored
    const Outcome outcome = Repeat(10, [&] {
        const int32_t read = station.ReadRegister(kKeba);
        return read != 0 ? read
                         : NET::KebaAnswerCode(
                               station.Poll(kKeba, wxString::Format("curr %i", ++current)));
    });
    EXPECT_GE(outcome.good, 9) << Describe(outcome);
    EXPECT_EQ(WallboxV.State, 3);
    EXPECT_EQ(WallboxV.Maxcurrent, 9999);  // the last release, read in the last round
}

TEST_F(HomeNetworkTest, TheChargeControllerIsReadAndCommanded) {
    Auto.Daten.Phasen = 3;
    NET net;
    Anlagenkonfig.S_Wallbox = "Phoenix Contact IEC61851-1";
    Anlagenkonfig.S_WallboxIp = kPhoenix;
    Outcome outcome =
        Repeat(10, [&] { return net.ReadWallbox("Phoenix Contact IEC61851-1", kPhoenix); });
    EXPECT_GE(outcome.good, 9) << Describe(outcome);
    EXPECT_EQ(WallboxV.plug, 5);
    outcome = Repeat(10, [&] { return net.SendCMDWallbox("enable"); });
    EXPECT_GE(outcome.good, 9) << Describe(outcome);
}
}  // namespace
