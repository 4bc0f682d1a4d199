// The measurement cycle: which roles are read, the status texts, the window and the energy record.
#include "Clock.h"
#include "ControlThread.h"
#include "Messzyklus.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include "WarningBox.h"
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <wx/modalhook.h>

namespace {
// Counts modal dialogs and closes them at once, so that a box that would wait fails the test
// instead of hanging it.
class NoModalDialogs : public wxModalDialogHook {
public:
    NoModalDialogs() { Register(); }
    int opened = 0;

protected:
    int Enter(wxDialog*) override {
        ++opened;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// The warning boxes on screen that have not been destroyed.
std::vector<WarningBox*> OpenWarningBoxes() {
    std::vector<WarningBox*> boxes;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* box = dynamic_cast<WarningBox*>(window);
        if (box && !wxPendingDelete.Member(box)) boxes.push_back(box);
    }
    return boxes;
}

class MeasurementCycleTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        Clock::SetForTesting([] { return 1796521025; });  // 06-12-2026 01:37:05
        NET::commandHook = [this](const wxString& cmd) {
            commands.push_back(cmd.ToStdString());
            return 0;
        };
        frame = std::make_unique<OrventoFrame>(nullptr);
        // Every role absent unless a test says otherwise: nothing leaves the machine.
        OrventoFrame::CONFIG& c = Anlagenkonfig;
        c.S_Solarzaehler = c.S_Hauszaehler = c.S_Wechselrichter = c.S_Netzzaehler =
            c.S_Wallbox = "Nicht vorhanden";
    }
    void TearDown() override {
        frame.reset();
        ScratchDirTest::TearDown();
    }
    void Cycle() {
        frame->RunCycleHere();
    }
    wxString Field(int i) { return frame->StatusBar->GetStatusText(i); }
    // The records as the window would get them; the window's choices are applied first, as
    // the control's next run would.
    static Snapshot Shown() {
        Steuerung.ApplyMessages();
        return Steuerung.Current();
    }
    // The slider's value as the control holds it at its next run.
    static int32_t SliderValueAtTheNextRun() {
        Steuerung.ApplyMessages();
        return SliderValue;
    }
    // The user moves the power slider to a value.
    void MoveSlider(int value) {
        frame->m_maxLeistung_Slider->SetValue(value);
        wxScrollEvent moved(wxEVT_SCROLL_CHANGED, frame->m_maxLeistung_Slider->GetId(), value);
        moved.SetEventObject(frame->m_maxLeistung_Slider);
        frame->m_maxLeistung_Slider->GetEventHandler()->ProcessEvent(moved);
    }

    std::unique_ptr<OrventoFrame> frame;
    std::vector<std::string> commands;
};

TEST_F(MeasurementCycleTest, RolesOfTheSameDeviceAreReadOnce) {
    // Unknown device names answer -1 ("Socket?") without traffic; a role that is not read
    // keeps the preset -9 ("unbekannt").
    OrventoFrame::CONFIG& c = Anlagenkonfig;
    c.S_Solarzaehler = "Zähler A";
    c.S_SolarzaehlerIp = "127.0.0.99";
    c.S_Hauszaehler = "Zähler A";
    c.S_HauszaehlerIp = "127.0.0.99";  // same pair as solar: not read
    c.S_Wechselrichter = "Zähler A";
    c.S_WechselrichterIp = "127.0.0.98";  // other address: read
    c.S_Netzzaehler = "Zähler B";
    c.S_NetzzaehlerIp = "127.0.0.99";  // other type: read
    Cycle();
    EXPECT_EQ(Solar.Status, -1);
    EXPECT_EQ(Haus.Status, -9);
    EXPECT_EQ(Speicher.Status, -1);
    EXPECT_EQ(Netz.Status, -1);
    EXPECT_EQ(Field(0), "Solar: Socket?");
    EXPECT_EQ(Field(1), "Haus: unbekannt");
    EXPECT_EQ(Field(2), "WR: Socket?");
    EXPECT_EQ(Field(3), "Netz: Socket?");
    EXPECT_EQ(Field(5), "Speicher: Socket?");
}

TEST_F(MeasurementCycleTest, AbsentRolesShowNVAndTheBatteryLevelKeepsItsText) {
    // Absent roles are still asked when their pairs differ.
    OrventoFrame::CONFIG& c = Anlagenkonfig;
    c.S_HauszaehlerIp = "h";
    c.S_WechselrichterIp = "w";
    c.S_NetzzaehlerIp = "n";
    frame->StatusBar->SetStatusText("57%", 6);
    Cycle();
    EXPECT_EQ(Field(0), "Solar: NV");
    EXPECT_EQ(Field(1), "Haus: NV");
    EXPECT_EQ(Field(2), "WR: NV");
    EXPECT_EQ(Field(3), "Netz: NV");
    EXPECT_EQ(Field(6), "57%");  // the storage read failed
    EXPECT_EQ(Field(7), "01:37:05 06-12-2026");
    EXPECT_EQ(RegelCounter, 31);
}

TEST_F(MeasurementCycleTest, StationFieldFollowsPlugState) {
    struct Case {
        int32_t status;
        int32_t plug;
        const char* text;
    } cases[] = {
        {0, 7, "WB: 3680"},      {0, 4, "k. Fahrzeug"},   {0, 5, "Verriegelung?"},
        {0, 6, "Verriegelung?"}, {-8, 7, "keep"},        {-8, 3, "k. Fahrzeug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        frame->StatusBar->SetStatusText("keep", 4);
        WallboxV.Status = c.status;
        WallboxV.plug = c.plug;
        WallboxV.actLeistung = 3680;
        frame->ShowControlsAndPictures(Shown());
        EXPECT_EQ(Field(4), c.text);
    }
}

// Whatever the station kind and its codes, a station whose reads have failed for 30 s since
// its last answer shows its status; before that the last plug text stays. Reads come every
// `step` seconds on the monotonic clock.
TEST_F(MeasurementCycleTest, StationFieldShowsAFailureThatLasts30Seconds) {
    struct Case {
        const char* name;
        int step;                    // s between two reads
        std::vector<int32_t> reads;  // read results, one per cycle
        const char* text;
    } cases[] = {
        {"14 failed reads keep the last text", 2, std::vector<int32_t>(14, -8), "WB: 3680"},
        {"the 15th shows the failure", 2, std::vector<int32_t>(15, -8), "WB: timeout"},
        {"slow cycles: the 9th read at 3 s is 27 s", 3, std::vector<int32_t>(9, -8), "WB: 3680"},
        {"slow cycles: the 10th at 3 s is 30 s", 3, std::vector<int32_t>(10, -8), "WB: timeout"},
        {"the charge controller without answer", 2, std::vector<int32_t>(40, -38), "WB: timeout3"},
        {"a code outside the table", 2, std::vector<int32_t>(15, 12), "WB: 12"},
        {"no station", 2, std::vector<int32_t>(15, -10), "WB: NV"},
        {"the last failure's status is shown", 2, {-3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3,
                                                 -3, -3, -48}, "WB: timeout4"},
        {"one good read starts the count again", 2,
         {-8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, -8, 0, -8}, "WB: 3680"},
    };
    int64_t monoMs = 5000000;
    Clock::SetMonoForTesting([&monoMs] { return monoMs; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messzyklus::CountStationFailure(0);
        WallboxV.plug = 7;
        WallboxV.actLeistung = 3680;
        WallboxV.Status = 0;
        frame->ShowControlsAndPictures(Shown());
        WallboxV.Status = -8;  // whatever the station's last answer was
        for (int32_t r : c.reads) {
            monoMs += c.step * 1000;
            Messzyklus::CountStationFailure(r);
            frame->ShowControlsAndPictures(Shown());
        }
        EXPECT_EQ(Field(4), c.text);
    }
    Clock::SetMonoForTesting(nullptr);
}

TEST_F(MeasurementCycleTest, ReadingsReachTheWindow) {
    Regelung.avlLeistung = -250.7;
    WallboxV.entsperrt = true;
    WallboxV.Maxcurrent = 16000;
    Session.Summenspannung = 690;
    WallboxV.actLeistung = 10999.9;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_avLeistung->GetLabel(), "-250");
    EXPECT_EQ(frame->m_avLeistung->GetForegroundColour(), wxColour("RED"));
    EXPECT_EQ(frame->m_releasedLeistung->GetLabel(), "11040");
    EXPECT_EQ(frame->m_freigegebenEinheit->GetLabel(), "W");
    EXPECT_EQ(frame->m_currLeistung->GetLabel(), "10999");
    WallboxV.entsperrt = false;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_releasedLeistung->GetLabel(), "gesperrt");
    EXPECT_EQ(frame->m_freigegebenEinheit->GetLabel(), "");
}

TEST_F(MeasurementCycleTest, SessionTexts) {
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_sessionStatus->GetLabel(), "keine Session");
    EXPECT_EQ(frame->m_sessionStart->GetLabel(), "keine Session");
    EXPECT_EQ(frame->m_sessionEnde->GetLabel(), "keine Session");
    EXPECT_EQ(frame->m_dauer->GetLabel(), "");

    Session.Startzeit = 1796521025 - 3725;
    Session.Sessiondauer = 3725;
    WallboxV.AutoVerbunden = true;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_sessionStart->GetLabel(), "00:35 06-12-2026");
    EXPECT_EQ(frame->m_sessionEnde->GetLabel(), "");
    EXPECT_EQ(frame->m_dauer->GetLabel(), "1H:2M:05");
    EXPECT_EQ(frame->m_sessionStatus->GetLabel(), wxString::FromUTF8("läuft"));

    Session.Endzeit = 1796521025;
    WallboxV.AutoVerbunden = false;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_sessionEnde->GetLabel(), "01:37 06-12-2026");
    EXPECT_EQ(frame->m_dauer->GetLabel(), "1H:2M:05");  // keeps its text
    EXPECT_EQ(frame->m_sessionStatus->GetLabel(), "beendet");
}

TEST_F(MeasurementCycleTest, ChargeLevelAndEcoBalance) {
    struct Case {
        double capacity;
        double charged;
        int32_t startLevel;
        const char* shown;
    } cases[] = {
        {40, 0, 0, "?"},      {40, 4000, 20, "30"}, {40, 40000, 20, "30"},  // frozen above 100
        {0, 5000, 20, "?"},   // no vehicle: no division by zero
        {50, 5000, 0, "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Auto.Daten.Kapazitaet = c.capacity;
        Session.geladeneW = c.charged;
        Session.Vorladung = c.startLevel;
        frame->ShowPowerAndSession(Shown());
        EXPECT_EQ(frame->m_LadestandAuto->GetLabel(), c.shown);
    }
    Session.Ladungcount = 1000;
    Session.Bezugcount = 250;
    Session.Oekobilaz = 75.4f;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_Oeko->GetLabel(), "75");
    Session.Bezugcount = 0;
    frame->ShowPowerAndSession(Shown());
    EXPECT_EQ(frame->m_Oeko->GetLabel(), "100");
}

// One run of the measurement cycle, at a moment of the monotonic clock, with these readings.
struct EnergyRun {
    int64_t atMs;  // since the first run
    double solar;
    double netz;
};

// Runs 2 s apart from the first one, with a constant solar power; each is taken from `from`
// (ms since the first run) on, `count` of them.
std::vector<EnergyRun> Regular(int64_t from, int count, double solar, double netz = 0) {
    std::vector<EnergyRun> runs;
    for (int i = 0; i < count; ++i) runs.push_back({from + 2000 * i, solar, netz});
    return runs;
}

std::vector<EnergyRun> Joined(std::vector<std::vector<EnergyRun>> parts) {
    std::vector<EnergyRun> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The record covers a minute of the monotonic clock, with each run's reading weighted by the
// time since the run before it (at most 10 s; the first run stands for one period): slow and
// skipped runs neither stretch the record nor lose their share of it.
TEST_F(MeasurementCycleTest, EnergyRecordCoversAMinuteOfTheClock) {
    const struct {
        const char* what;
        std::vector<EnergyRun> runs;
        size_t writingRun;  // index of the run that writes the record
        const char* record;
    } cases[] = {
        {"30 runs 2 s apart; a mean grid of -1.5 W is written -1",
         Joined({Regular(0, 15, 4210, -3), Regular(30000, 15, 4210, 0)}), 29,
         "Solar: 4210 Netz: -1 Batterie: 1500 Haus: 640 Wallbox_P: 0 Wallbox_Rel: 1380"},
        // 2 s + 9 x 3 s at 1000 W, then 30 s + the 1 s of the 21st run inside the minute at
        // 4000 W: (29 x 1000 + 31 x 4000) / 60.
        {"runs 3 s apart",
         [] {
             std::vector<EnergyRun> runs;
             for (int i = 0; i < 21; ++i) runs.push_back({3000 * i, i < 10 ? 1000. : 4000., 0});
             return runs;
         }(),
         20, "Solar: 2550 Netz: 0 Batterie: 1500 Haus: 640 Wallbox_P: 0 Wallbox_Rel: 1380"},
        // The run after the skipped one stands for 4 s: 3000 W x 4 s / 60 s.
        {"one run skipped",
         Joined({Regular(0, 15, 0), {{32000, 3000, 0}}, Regular(34000, 13, 0)}), 28,
         "Solar: 200 Netz: 0 Batterie: 1500 Haus: 640 Wallbox_P: 0 Wallbox_Rel: 1380"},
        // 40 s of 1000 W; the run after the pause counts only its last 10 s, in the next
        // minute.
        {"a pause of 32 s", Joined({Regular(0, 20, 1000), {{70000, 6000, 0}}}), 20,
         "Solar: 1000 Netz: 0 Batterie: 1500 Haus: 640 Wallbox_P: 0 Wallbox_Rel: 1380"},
    };
    for (const auto& c : cases) {
        ResetGlobals();
        NET::commandHook = [](const wxString&) { return 0; };
        std::remove("Energy.log");
        int64_t mono = 7000000;
        Clock::SetMonoForTesting([&mono] { return mono; });
        Clock::SetForTesting([] { return 1796521025; });  // 06-12-2026 01:37:05
        Speicher.Leistung = 1500;
        Haus.Leistung = 640;
        WallboxV.Maxcurrent = 6000;  // released 1380 W at 230 V, station locked or not
        const int64_t first = mono;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            mono = first + c.runs[i].atMs;
            Solar.Leistung = c.runs[i].solar;
            Netz.Leistung = c.runs[i].netz;
            Cycle();
            EXPECT_EQ(FileExists("Energy.log"), i >= c.writingRun) << c.what << ", run " << i;
        }
        EXPECT_EQ(ReadFileLines("Energy.log"),
                  std::vector<std::string>{std::string("06-12-2026 01:37:05 ") + c.record})
            << c.what;
    }
}

// The running record in the globals: its runs and time-weighted sums; a new record starts
// empty after the last one was written.
TEST_F(MeasurementCycleTest, EnergySumsAreWeightedByTime) {
    int64_t mono = 7000000;
    Clock::SetMonoForTesting([&mono] { return mono; });
    Solar.Leistung = 1000;
    Cycle();  // stands for one period
    mono += 5000;
    Solar.Leistung = 2000;
    Cycle();
    EXPECT_EQ(logcount, 2);
    EXPECT_DOUBLE_EQ(SolarLeistungLog, 1000 * 2 + 2000 * 5);
    mono += 53000;  // 60 s since the minute began: the record is written
    Cycle();
    EXPECT_EQ(ReadFileLines("Energy.log").size(), 1u);
    EXPECT_EQ(logcount, 0);
    EXPECT_EQ(SolarLeistungLog, 0);
}

TEST_F(MeasurementCycleTest, HouseIsShownWithoutTheCarOnlyFromAFreshReading) {
    Haus.Leistung = 2000;
    WallboxV.actLeistung = 1500;
    Cycle();  // the house read fails ("NV"): the old value stays as it is
    EXPECT_EQ(Haus.Leistung, 2000);
}

TEST_F(MeasurementCycleTest, SliderRangeFollowsTheStation) {
    WallboxV.MaxcurrentHW = 32000;
    frame->m_maxLeistung_Slider->SetValue(22000);
    frame->ShowControlsAndPictures(Shown());
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetMin(), 1380);
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetMax(), 22080);
    EXPECT_EQ(frame->m_maximaleLeistungUser->GetLabel(), "22080");
    EXPECT_EQ(SliderValueAtTheNextRun(), 22000);
    EXPECT_EQ(frame->m_SliederValue->GetLabel(), "22000W");
    WallboxV.MaxcurrentHW = 16000;
    frame->ShowControlsAndPictures(Shown());
    EXPECT_EQ(SliderValueAtTheNextRun(), 11040);
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetMax(), 11040);
}

// A cycle without a real limit (a station that has not answered, the charge controller while
// unplugged) leaves the slider and the user's value as they were.
TEST_F(MeasurementCycleTest, SliderKeepsTheUsersValueThroughACycleWithoutALimit) {
    for (double missing : {0.0, 1999.0}) {
        SCOPED_TRACE(missing);
        WallboxV.MaxcurrentHW = 32000;
        frame->ShowControlsAndPictures(Shown());
        MoveSlider(11000);
        frame->ShowControlsAndPictures(Shown());
        WallboxV.MaxcurrentHW = missing;
        frame->ShowControlsAndPictures(Shown());
        EXPECT_EQ(frame->m_maxLeistung_Slider->GetMin(), 1380);
        EXPECT_EQ(frame->m_maxLeistung_Slider->GetMax(), 22080);
        EXPECT_EQ(frame->m_maxLeistung_Slider->GetValue(), 11000);
        EXPECT_EQ(frame->m_maximaleLeistungUser->GetLabel(), "22080");
        EXPECT_EQ(SliderValueAtTheNextRun(), 11000);
        WallboxV.MaxcurrentHW = 32000;
        frame->ShowControlsAndPictures(Shown());
        EXPECT_EQ(frame->m_maxLeistung_Slider->GetValue(), 11000);
        EXPECT_EQ(SliderValueAtTheNextRun(), 11000);
    }
    // The smallest real limit still applies.
    WallboxV.MaxcurrentHW = 2000;
    frame->ShowControlsAndPictures(Shown());
    EXPECT_EQ(SliderValueAtTheNextRun(), 1380);
}

TEST_F(MeasurementCycleTest, CountdownAndTimerTarget) {
    Regelung.timerBezug = 30.9;
    Session.NetzTimerBezug = 100;
    Session.TimerStarted = true;
    Session.TimerTarget = wxDateTime(7, wxDateTime::Dec, 2026, 6, 30);
    frame->ShowTimers(Shown());
    EXPECT_TRUE(frame->mCountdown->IsShown());
    EXPECT_EQ(frame->mCountdown->GetLabel(), "1700");
    EXPECT_TRUE(frame->mTimerTitel->IsShown());
    EXPECT_EQ(frame->mTimerTarget->GetLabel(), "07.12.2026 06:30");
    Session.NetzTimerBezug = 0;
    Session.TimerStarted = false;
    frame->ShowTimers(Shown());
    EXPECT_FALSE(frame->mCountdown->IsShown());
    EXPECT_FALSE(frame->mTimerTarget->IsShown());
}

// The charge timer's warning waits for the user without holding up the measurement: the
// cycles go on while it is open (a modal box would fail the hook at once).
TEST_F(MeasurementCycleTest, TimerWarningDoesNotHoldUpTheCycles) {
    NoModalDialogs noModal;
    WallboxV.AutoVerbunden = true;
    Session.TimerStarted = true;
    Auto.Daten.maxLadedauer = 0;
    Cycle();
    EXPECT_FALSE(Session.TimerStarted);
    std::vector<WarningBox*> boxes = OpenWarningBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetMessage().ToStdString(wxConvUTF8),
              "Keine maximale Ladedauer eingetragen!\nOder kein Fahrzeug gew\xC3\xA4hlt!");

    const auto releases = [this] {
        return std::count_if(commands.begin(), commands.end(), [](const std::string& c) {
            return c.rfind("freigeben", 0) == 0;
        });
    };
    const auto before = releases();
    for (int i = 0; i < 5; ++i) {
        Cycle();
        PumpEvents(10);
        ASSERT_TRUE(boxes[0]->IsShown()) << "cycle " << i;
    }
    EXPECT_EQ(releases() - before, 5);
    EXPECT_EQ(OpenWarningBoxes().size(), 1u);

    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    boxes[0]->ProcessWindowEvent(ok);
    PumpEvents(20);
    EXPECT_TRUE(OpenWarningBoxes().empty());
    EXPECT_EQ(noModal.opened, 0);
}
}  // namespace
