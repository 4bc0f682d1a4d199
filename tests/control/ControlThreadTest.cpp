// The control thread: it keeps its schedule while the window's thread is busy, and the exit
// has the station's last word whatever windows are open.
#include "ControlThread.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <chrono>
#include <mutex>
#include <thread>
#include <wx/toplevel.h>

namespace {
// A plant with a station only: every storage role absent, the station's commands recorded.
class ControlThreadTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        std::string config;
        for (const char* role : {"Wechselrichter", "Solarzähler", "Hauszähler", "Netzzähler"})
            config += std::string(role) + "=Nicht vorhanden\n";
        config += "Wallbox=KEBA P30\nWallboxzähler=Nicht vorhanden\n";
        WriteFileBytes("Config.cfg", config);
        NET::commandHook = [this](const wxString& command) {
            std::lock_guard<std::mutex> guard(lock);
            sent.push_back(command.ToStdString(wxConvUTF8));
            return int32_t{0};
        };
    }
    std::vector<std::string> Sent() {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }

    std::mutex lock;
    std::vector<std::string> sent;  // written on the control thread
};

TEST_F(ControlThreadTest, RunsOnScheduleWhileTheWindowsThreadIsBlocked) {
    auto* frame = new OrventoFrame(nullptr);
    frame->OnInit();
    ASSERT_TRUE(Steuerung.Running());
    const uint64_t before = Steuerung.Latest().cycles;
    // The window's thread does nothing for 10 s: no event is handled meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(10500));
    const uint64_t runs = Steuerung.Latest().cycles - before;
    EXPECT_GE(runs, 5u);
    EXPECT_LE(runs, 6u);
    frame->Close(true);
    PumpEvents(100);
    EXPECT_FALSE(Steuerung.Running());
}

TEST_F(ControlThreadTest, ExitWithTheChartAndTheStationWindowOpenEndsEverything) {
    auto* frame = new OrventoFrame(nullptr);
    frame->Show();
    frame->OnInit();
    wxCommandEvent menu(wxEVT_COMMAND_MENU_SELECTED);
    frame->OnGrafik(menu);
    frame->OnWallbox(menu);
    PumpEvents(100);
    ASSERT_GE(wxTopLevelWindows.GetCount(), 3u);

    const auto start = std::chrono::steady_clock::now();
    frame->Close(true);
    PumpEvents(200);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);
    EXPECT_FALSE(Steuerung.Running());
    int alive = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (!wxPendingDelete.Member(window)) ++alive;
    EXPECT_EQ(alive, 0);
    // The shut-down sequence is the station's last word.
    const std::vector<std::string> all = Sent();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{"Anzeige Offline", "failsafe", "enable", "Stop"}));
    const std::string events = ReadFileBytes("Event.log");
    EXPECT_NE(events.find("Programmende"), std::string::npos);
}
}  // namespace
