// The station's field of the status bar against the simulated stations: a station that stops
// answering shows its failure after 30 s, and the charge controller's power shows while it
// charges from surplus.
#include "Clock.h"
#include "Globals.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <cctype>
#include <functional>
#include <memory>
#include <thread>

namespace {
class StationStatusTest : public ScratchDirTest {
protected:
    // Starts the program's window on the simulated plant; the test drives the cycles.
    void Start(const std::string& config) {
        // Cycles 2 s apart on the program's clock, as the timer runs them: an absent device is
        // tried again only after some seconds.
        Clock::SetForTesting([this] { return now; });
        WriteFileBytes("Config.cfg", config);
        frame = std::make_unique<OrventoFrame>(nullptr);
        frame->OnInit(false);  // the test plays the control thread
    }
    void TearDown() override {
        frame.reset();
        ScratchDirTest::TearDown();
    }
    void Run(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            now += 2;
            frame->RunCycleHere();
        }
    }
    // Runs cycles until the field shows what is wanted, at most `limit` of them.
    bool RunUntilField(const std::function<std::string()>& wanted, int limit) {
        for (int i = 0; i < limit; ++i) {
            Run(1);
            if (Field() == wanted()) return true;
        }
        return false;
    }
    std::string Field() { return frame->StatusBar->GetStatusText(4).ToStdString(wxConvUTF8); }

    std::unique_ptr<OrventoFrame> frame;
    int32_t now = 1796000000;  // a December 2026 afternoon
};

std::vector<std::string> Plant(const std::string& station, const std::string& address) {
    return {"--s10", "127.0.0.81", station, address, "--speed", "0", "--set", "plant solar 8000",
            "--set", "plant house 500", "--set", "plant battery 0"};
}

TEST_F(StationStatusTest, KebaThatStopsAnsweringShowsItsFailureAfter30Seconds) {
    std::vector<std::string> options = Plant("--keba", "127.0.0.82");
    options.insert(options.end(), {"--set", "keba car plugged"});
    SimulatorProcess sim(options);
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    Start(SimulatedPlantConfig("127.0.0.81", "127.0.0.82"));
    Run(5);
    // The station takes the release 1 s (real time) after it arrived; the cycles run faster.
    for (int i = 0; i < 10 && !(WallboxV.actLeistung > 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Run(1);
    }
    const std::string charging = Field();
    ASSERT_EQ(charging, "WB: " + IntText(WallboxV.actLeistung).ToStdString());
    ASSERT_GT(WallboxV.actLeistung, 0);

    ASSERT_EQ(sim.Command("keba fault silence"), "ok");
    Run(14);
    EXPECT_EQ(Field(), charging);
    Run(1);
    const std::string failed = Field();
    ASSERT_GT(failed.size(), 4u);
    EXPECT_EQ(failed.substr(0, 4), "WB: ");
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(failed[4]))) << failed;

    // The station, absent by now, is tried again within 10 s and shows its power once it answers.
    ASSERT_EQ(sim.Command("keba fault none"), "ok");
    EXPECT_TRUE(RunUntilField(
        [] { return "WB: " + IntText(WallboxV.actLeistung).ToStdString(); }, 6))
        << Field();
}

// The controller has no display: its -9 to "Anzeige" is no station status, so the field shows
// the charging power while the car charges from surplus.
TEST_F(StationStatusTest, ChargeControllerShowsItsPowerWhileChargingFromSurplus) {
    std::vector<std::string> options = Plant("--phoenix", "127.0.0.83");
    options.insert(options.end(), {"--set", "phoenix car plugged", "--set", "phoenix phases 3",
                                   "--set", "plant solar 20000"});
    SimulatorProcess sim(options);
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    std::string config = SimulatedPlantConfig("127.0.0.81", "127.0.0.83");
    config.replace(config.find("KEBA P30"), 8, "Phoenix Contact IEC61851-1");
    Start(config);
    Auto.Daten.Phasen = 3;
    Run(6);
    ASSERT_TRUE(WallboxV.entsperrt);
    ASSERT_GT(WallboxV.actLeistung, 0);
    EXPECT_EQ(WallboxV.Status, 0);
    EXPECT_EQ(Field(), "WB: " + IntText(WallboxV.actLeistung).ToStdString());
}
}  // namespace
