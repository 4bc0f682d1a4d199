// The main window's direct controls, clicked and typed as a user would.
#include "../config/DialogDriver.h"
#include "Autoauswahl.h"
#include "ChargeTimer.h"
#include "ControlThread.h"
#include "Messzyklus.h"
#include "WindowState.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <iterator>
#include <vector>

namespace {
const char* const kCatalogue =
    "e-Golf 2017/Kompakt/1//200/35/11/\n"
    "Zoe/R240/3//240/22/8/\n";

class ControlsTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        NET::commandHook = [this](const wxString& cmd) {
            sent.push_back(cmd);
            return 0;
        };
        Sonne_bmp = SolidBitmap(*wxYELLOW);
        Netz_bmp = SolidBitmap(*wxBLUE);
        Sonne_Netz = SolidBitmap(*wxGREEN);
        frame = new OrventoFrame(nullptr);
        frame->Show();
        PumpEvents(20);
    }
    void TearDown() override {
        delete frame;
        Sonne_bmp = Netz_bmp = Sonne_Netz = wxNullBitmap;
        ScratchDirTest::TearDown();
    }
    // The start-up as the program runs it, with a configuration file so no dialog opens; the
    // measurement timer is stopped again so that only the controls act.
    void StartUp() {
        WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\nNurSonne=1\n");
        frame->OnInit(false);  // the test plays the control thread
        PumpEvents(20);
    }
    // A button that opens a dialog is pressed through its click event: the dialog's own loop
    // then runs while no other event processing is in progress.
    void Press(wxWindow* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // The control's next run begins: it applies the choices the window sent meanwhile.
    static void NextRun() { Steuerung.ApplyMessages(); }
    std::vector<bool> Threshold() const {
        return {frame->SliderSpeicherMinimum->IsShown(),
                frame->StaticTextBeschriftungSpeicherMinimum->IsShown(),
                frame->speicherMinimumValue->IsShown(),
                frame->StaticTextSpeicherMinimumProzent->IsShown()};
    }
    OrventoFrame* frame = nullptr;
    std::vector<wxString> sent;  // commands to the station
};

void PressKeys(wxWindow* control, int key, int times) {
    control->SetFocus();
    PumpEvents(10);
    wxUIActionSimulator sim;
    for (int i = 0; i < times; ++i) {
        sim.Char(key);
        PumpEvents(10);
    }
    PumpEvents(20);
}
}  // namespace

TEST_F(ControlsTest, VehicleChosenWithOkReplacesTheOneLineOfLastCar) {
    WriteFileBytes("Fahrzeuge.cfg", kCatalogue);
    WriteFileBytes("LastCar.cfg", "Zoe\r\nan old second line\r\n");
    Session.Fahrzeug = "Zoe";
    frame->m_Fahrzeug->SetLabel("Zoe");
    DialogDriver<Autoauswahl> driver([](Autoauswahl& d) {
        EXPECT_TRUE(SelectIn(d.m_selAuto, "e-Golf 2017"));
        ClickOn(d.OkButton);
    });
    Press(frame->m_autosetup);
    EXPECT_EQ(driver.opened, 1);
    EXPECT_EQ(ReadFileBytes("LastCar.cfg"), "e-Golf 2017\n");
    EXPECT_EQ(frame->m_Fahrzeug->GetLabel(), "e-Golf 2017");
    NextRun();
    EXPECT_EQ(Auto.Daten.ID, "e-Golf 2017");
    EXPECT_EQ(Auto.Daten.Kapazitaet, 35);
    EXPECT_EQ(Session.Fahrzeug, "e-Golf 2017");
}

TEST_F(ControlsTest, VehicleDialogLeftWithBackKeepsLastCarAndTheShownName) {
    WriteFileBytes("Fahrzeuge.cfg", kCatalogue);
    const std::string before = "Zoe\r\nan old second line\r\n";
    WriteFileBytes("LastCar.cfg", before);
    Session.Fahrzeug = "Zoe";
    Auto.Daten.ID = "Zoe";
    Auto.Daten.Phasen = 3;
    frame->m_Fahrzeug->SetLabel("Zoe");
    DialogDriver<Autoauswahl> driver([](Autoauswahl& d) {
        EXPECT_TRUE(SelectIn(d.m_selAuto, "e-Golf 2017"));
        ClickOn(d.ZurueckButton);
    });
    Press(frame->m_autosetup);
    EXPECT_EQ(driver.opened, 1);
    EXPECT_EQ(ReadFileBytes("LastCar.cfg"), before);
    EXPECT_EQ(frame->m_Fahrzeug->GetLabel(), "Zoe");
    // A selection left with "Zurück" is no choice: the control keeps its vehicle.
    NextRun();
    EXPECT_EQ(Auto.Daten.ID, "Zoe");
    EXPECT_EQ(Auto.Daten.Phasen, 3);
    EXPECT_EQ(Session.Fahrzeug, "Zoe");
}

// A user starts with the one-phase car of LastCar.cfg, chooses the three-phase car with OK and
// opens the dialog again, before the control's next run and after it: each time it shows and
// selects the three-phase car, and leaving with "Zurück" keeps it in the control, in the
// window and in LastCar.cfg.
TEST_F(ControlsTest, VehicleChosenWithOkStaysChosenWhenTheDialogOpensAgain) {
    WriteFileBytes("Fahrzeuge.cfg", kCatalogue);
    WriteFileBytes("LastCar.cfg", "e-Golf 2017\n");
    StartUp();
    ASSERT_EQ(Auto.Daten.Phasen, 1);
    {
        DialogDriver<Autoauswahl> choose([](Autoauswahl& d) {
            EXPECT_EQ(d.m_actFahrzeug->GetLabel(), "e-Golf 2017");
            EXPECT_EQ(d.m_selAuto->GetStringSelection(), "e-Golf 2017");
            EXPECT_TRUE(SelectIn(d.m_selAuto, "Zoe"));
            ClickOn(d.OkButton);
        });
        Press(frame->m_autosetup);
        ASSERT_EQ(choose.opened, 1);
    }
    for (const bool runBetween : {false, true}) {
        SCOPED_TRACE(runBetween ? "after the next run" : "before the next run");
        if (runBetween) frame->RunCycleHere();
        DialogDriver<Autoauswahl> look([](Autoauswahl& d) {
            EXPECT_EQ(d.m_actFahrzeug->GetLabel(), "Zoe");
            EXPECT_EQ(d.m_selAuto->GetStringSelection(), "Zoe");
            EXPECT_EQ(d.m_Phasen->GetValue(), "3");
            ClickOn(d.ZurueckButton);
        });
        Press(frame->m_autosetup);
        EXPECT_EQ(look.opened, 1);
        NextRun();
        EXPECT_EQ(Auto.Daten.ID, "Zoe");
        EXPECT_EQ(Auto.Daten.Phasen, 3);
        EXPECT_EQ(Session.Fahrzeug, "Zoe");
        EXPECT_EQ(frame->m_Fahrzeug->GetLabel(), "Zoe");
        EXPECT_EQ(ReadFileBytes("LastCar.cfg"), "Zoe\n");
    }
}

TEST_F(ControlsTest, TimerStartsWithStartAndTheModeButtonCancelsIt) {
    frame->nurSonne = true;
    Regelung.nurSonne = true;
    frame->m_Modus->SetBitmap(Sonne_bmp);

    Session.ZielProzent = 55;
    DialogDriver<ChargeTimer> driver([](ChargeTimer& d) {
        d.m_targetProzent->SetValue(70);
        wxCommandEvent moved(wxEVT_SLIDER, d.m_targetProzent->GetId());
        d.m_targetProzent->ProcessWindowEvent(moved);
        ClickOn(d.Ok);
    });
    Press(frame->m_setuptimer);
    EXPECT_EQ(driver.opened, 1);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxGREEN);
    NextRun();
    EXPECT_TRUE(Session.TimerStarted);
    EXPECT_EQ(Session.ZielProzent, 70);
    EXPECT_TRUE(Session.TimerTarget.IsValid());

    // The first click after a timer toggles the mode and ends the timer at the next run.
    ClickOn(frame->m_Modus);
    EXPECT_FALSE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);
    NextRun();
    EXPECT_FALSE(Session.TimerStarted);
    EXPECT_FALSE(Regelung.nurSonne);

    ClickOn(frame->m_Modus);
    EXPECT_TRUE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxYELLOW);
    NextRun();
    EXPECT_TRUE(Regelung.nurSonne);
}

// The timer is set while a run is under way: that run's snapshot still says "no timer", and
// neither it nor the later ones may take the timer's picture off the mode button.
TEST_F(ControlsTest, TimerPictureStaysWhenTheTimerIsSetDuringARun) {
    frame->nurSonne = true;
    Regelung.nurSonne = true;
    frame->m_Modus->SetBitmap(Sonne_bmp);
    DialogDriver<ChargeTimer> driver([](ChargeTimer& d) { ClickOn(d.Ok); });
    Press(frame->m_setuptimer);
    ASSERT_EQ(driver.opened, 1);
    ASSERT_EQ(ShownColour(frame->m_Modus), *wxGREEN);
    // The run under way took its messages before the click and publishes now.
    Messzyklus::Run();
    Steuerung.Publish();
    frame->ShowSnapshot(Steuerung.Latest());
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxGREEN);
    for (int run = 0; run < 3; ++run) {
        frame->RunCycleHere();
        EXPECT_TRUE(Session.TimerStarted);
        EXPECT_EQ(ShownColour(frame->m_Modus), *wxGREEN) << "run " << run;
    }
}

TEST_F(ControlsTest, ModeButtonBringsTheWindowAndTheControlTogetherAgain) {
    // The charge timer may have changed the control's mode alone.
    frame->nurSonne = true;
    Regelung.nurSonne = false;
    ClickOn(frame->m_Modus);
    EXPECT_FALSE(frame->nurSonne);
    NextRun();
    EXPECT_FALSE(Regelung.nurSonne);
}

// The dialog edits copies: neither opening it nor editing in it touches a running timer, and
// "Zurück" leaves the timer, its target and its level exactly as they were.
TEST_F(ControlsTest, TimerLeftWithBackChangesNeitherTheTimerNorThePicture) {
    const wxDateTime target(7, wxDateTime::Dec, 2026, 6, 30, 15);
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        Session.TimerStarted = active;
        Session.TimerTarget = target;
        Session.ZielProzent = 80;
        frame->m_Modus->SetBitmap(active ? Sonne_Netz : Netz_bmp);
        DialogDriver<ChargeTimer> driver([target](ChargeTimer& d) {
            EXPECT_EQ(Session.TimerTarget, target);
            EXPECT_EQ(Session.ZielProzent, 80);
            d.m_targetProzent->SetValue(30);
            wxCommandEvent moved(wxEVT_SLIDER, d.m_targetProzent->GetId());
            d.m_targetProzent->ProcessWindowEvent(moved);
            EXPECT_EQ(d.m_valueProzent->GetLabel(), "30%");
            EXPECT_EQ(Session.ZielProzent, 80);
            ClickOn(d.back);
        });
        Press(frame->m_setuptimer);
        EXPECT_EQ(driver.opened, 1);
        EXPECT_EQ(Session.TimerStarted, active);
        EXPECT_EQ(Session.TimerTarget, target);
        EXPECT_EQ(Session.ZielProzent, 80);
        EXPECT_EQ(ShownColour(frame->m_Modus), active ? *wxGREEN : *wxBLUE);
    }
}

// The control ends a timer that reached its level in solar-only mode; the window's mode and
// picture follow, and the next click toggles from there.
TEST_F(ControlsTest, TimerThatEndsLeavesTheWindowInTheControlsMode) {
    frame->nurSonne = false;
    Regelung.nurSonne = false;
    Session.TimerStarted = true;
    frame->m_Modus->SetBitmap(Sonne_Netz);
    Auto.Daten.maxLadedauer = 10;
    Session.ZielProzent = 80;
    Session.Vorladung = 80;  // already there
    WallboxV.AutoVerbunden = true;
    frame->RunCycleHere();
    EXPECT_FALSE(Session.TimerStarted);
    EXPECT_TRUE(Regelung.nurSonne);
    EXPECT_TRUE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxYELLOW);

    ClickOn(frame->m_Modus);
    EXPECT_FALSE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);
    NextRun();
    EXPECT_FALSE(Regelung.nurSonne);
}

TEST_F(ControlsTest, ThresholdControlsFollowTheTwoBatteryRules) {
    StartUp();
    // After start the caption stays hidden although slider, value and "%" are shown.
    EXPECT_EQ(Threshold(), (std::vector<bool>{true, false, true, true}));

    const struct {
        bool clickFirst;  // true: "Speicher zuerst laden", false: "Fahrzeug aus Speicher laden"
        bool first, car;  // the rules afterwards
        bool shown;       // all four threshold controls
    } steps[] = {
        {false, true, true, true},    {true, false, true, true},   {false, false, false, false},
        {false, false, true, true},   {false, false, false, false}, {true, true, false, true},
        {false, true, true, true},    {false, true, false, true},  {true, false, false, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        ClickOn(steps[i].clickFirst ? static_cast<wxWindow*>(frame->m_speicherFirst)
                                    : frame->m_speicher2Car);
        NextRun();
        EXPECT_EQ(Regelung.speicherFirst, steps[i].first) << "step " << i;
        EXPECT_EQ(Regelung.speicher2Car, steps[i].car) << "step " << i;
        EXPECT_EQ(Threshold(), std::vector<bool>(4, steps[i].shown)) << "step " << i;
    }
}

TEST_F(ControlsTest, ThresholdSliderSetsTheMinimumAtOnce) {
    StartUp();
    PressKeys(frame->SliderSpeicherMinimum, WXK_LEFT, 5);
    EXPECT_EQ(frame->speicherMinimumValue->GetLabel(), "95");
    NextRun();  // the very next run uses it
    EXPECT_EQ(Regelung.speicherMinimum, 95);
}

TEST_F(ControlsTest, PowerSliderAndStartLevelReachTheRecords) {
    StartUp();
    frame->m_maxLeistung_Slider->SetRange(1380, 22000);
    frame->m_maxLeistung_Slider->SetValue(11000);
    PressKeys(frame->m_maxLeistung_Slider, WXK_LEFT, 3);
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetValue(), 10997);
    EXPECT_EQ(frame->m_SliederValue->GetLabel(), "10997");
    NextRun();
    EXPECT_EQ(SliderValue, 10997);

    PressKeys(frame->m_ladestandStart, WXK_UP, 3);
    NextRun();
    EXPECT_EQ(Session.Vorladung, 3);
    PressKeys(frame->m_ladestandStart, WXK_DOWN, 5);
    NextRun();
    EXPECT_EQ(Session.Vorladung, 0);  // the control keeps the level within 0 … 100
}

// A choice made in the window reaches the control at its next run and not before: the mode
// button's grid mode enters the control's record, and the station gets its release, only then.
TEST_F(ControlsTest, AChoiceMadeInTheWindowReachesTheNextRun) {
    StartUp();
    Sonne_bmp = SolidBitmap(*wxYELLOW);  // the start-up found no picture files
    Netz_bmp = SolidBitmap(*wxBLUE);
    Regelung.nurSonne = true;        // solar only, as a configuration may say
    WallboxV.AutoVerbunden = true;  // a car plugged in, no surplus: the station stays locked
    frame->RunCycleHere();
    ASSERT_TRUE(frame->nurSonne);
    ASSERT_FALSE(WallboxV.entsperrt);
    sent.clear();

    ClickOn(frame->m_Modus);
    EXPECT_FALSE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);  // the window answers at once
    EXPECT_TRUE(Regelung.nurSonne);                    // the control's record waits
    EXPECT_TRUE(sent.empty());

    frame->RunCycleHere();
    EXPECT_FALSE(Regelung.nurSonne);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "enable");
    EXPECT_TRUE(sent[1].StartsWith("freigeben ")) << sent[1];
    EXPECT_TRUE(WallboxV.entsperrt);
    // The snapshot of that run shows the mode the user chose.
    EXPECT_FALSE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);
}
