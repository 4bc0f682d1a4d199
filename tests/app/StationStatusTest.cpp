// The station's field of the status bar against the simulated stations: a station that stops
// answering shows its failure after 30 s, and the charge controller's power shows while it
// charges from surplus.
#include "Globals.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <cctype>
#include <memory>

namespace {
class StationStatusTest : public ScratchDirTest {
protected:
    // Starts the program's window on the simulated plant; the test drives the cycles.
    void Start(const std::string& config) {
        WriteFileBytes("Config.cfg", config);
        frame = std::make_unique<OrventoFrame>(nullptr);
        frame->OnInit();
        frame->m_timer->Stop();
    }
    void TearDown() override {
        frame.reset();
        ScratchDirTest::TearDown();
    }
    void Run(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            wxTimerEvent tick(*frame->m_timer);
            frame->OnTimer(tick);
        }
    }
    std::string Field() { return frame->StatusBar->GetStatusText(4).ToStdString(wxConvUTF8); }

    std::unique_ptr<OrventoFrame> frame;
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

    ASSERT_EQ(sim.Command("keba fault none"), "ok");
    Run(1);
    EXPECT_EQ(Field(), "WB: " + IntText(WallboxV.actLeistung).ToStdString());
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
