// The main window on a 7-inch touchscreen: the controls fit the band above kLayoutBottom
// without covering each other, every control a finger operates is large enough and takes a
// tap anywhere on it, and fullscreen comes from the menu, the setting or the command line.
#include "ControlThread.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include "TouchStyle.h"
#include <wx/uiaction.h>

namespace {
class TouchLayoutTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        frame = new OrventoFrame(nullptr);
        frame->Show();
        PumpEvents(100);
    }
    void TearDown() override {
        frame->StopControl();
        frame->Destroy();
        PumpEvents(50);
        ScratchDirTest::TearDown();
    }
    void StartUp(const std::string& config) {
        WriteFileBytes("Config.cfg", config);
        frame->OnInit(false);  // the test plays the control thread
        PumpEvents(50);
    }
    // A finger's tap: down and up at a point of the control (window coordinates).
    void Tap(wxWindow* control, int x, int y) {
        wxUIActionSimulator sim;
        sim.MouseMove(control->ClientToScreen(wxPoint(x, y)));
        PumpEvents(30);
        sim.MouseDown();
        PumpEvents(30);
        sim.MouseUp();
        // Beyond the double-click time: each tap is a tap of its own.
        PumpEvents(600);
    }
    OrventoFrame* frame = nullptr;
};

const char kPlant[] = "Wechselrichter=Nicht vorhanden\nWallbox=Nicht vorhanden\nNurSonne=1\n";

// The widest texts the cycles put into the labels.
void LongestTexts(OrventoFrame* f) {
    f->m_SliederValue->SetLabel("22000W");
    f->m_avLeistung->SetLabel("-22000");
    f->m_releasedLeistung->SetLabel("gesperrt");
    f->m_freigegebenEinheit->SetLabel("");  // a locked station shows no unit
    f->m_currLeistung->SetLabel("22000");
    f->mCountdown->SetLabel("7200");
    f->mTimerTarget->SetLabel("28.12.2026 23:59");
    f->m_sessionStatus->SetLabel("keine Session");
    f->m_sessionStart->SetLabel("keine Session");
    f->m_sessionEnde->SetLabel("23:59 28-12-2026");
    f->m_geladeneW->SetLabel("99999");
    f->m_Oeko->SetLabel("100");
    f->m_LadestandAuto->SetLabel("100");
    f->m_minimaleLeistungUser->SetLabel("1380");
    f->m_maximaleLeistungUser->SetLabel("22000");
}

void Tick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(on);
    box->GetEventHandler()->ProcessEvent(click);
}
}  // namespace

TEST_F(TouchLayoutTest, ControlsFitAboveTheFootWithoutCoveringEachOther) {
    StartUp(kPlant);
    Tick(frame->m_speicher2Car, true);  // all four threshold controls shown
    frame->mTimerTitel->Show();
    frame->mCountdown->Show();
    LongestTexts(frame);
    PumpEvents(50);
    std::vector<wxWindow*> shown;
    for (wxWindow* child : frame->GetChildren())
        if (child->IsShown() && child != frame->StatusBar &&
            !(dynamic_cast<wxStaticText*>(child) && child->GetLabel().empty()))
            shown.push_back(child);
    ASSERT_GE(shown.size(), 40u);  // the loop below has something to check
    const wxRect band(0, 0, 800, OrventoFrame::kLayoutBottom);
    for (size_t i = 0; i < shown.size(); ++i) {
        const wxRect r = shown[i]->GetRect();
        EXPECT_TRUE(band.Contains(r)) << shown[i]->GetLabel() << " at " << r.x << "," << r.y
                                      << " " << r.width << "x" << r.height;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            // The vehicle's name stands on the car's picture.
            const bool nameOnCar = (shown[i] == frame->m_autosetup && shown[j] == frame->m_Fahrzeug) ||
                                   (shown[j] == frame->m_autosetup && shown[i] == frame->m_Fahrzeug);
            EXPECT_TRUE(nameOnCar || !r.Intersects(shown[j]->GetRect()))
                << shown[i]->GetLabel() << " / " << shown[j]->GetLabel();
        }
    }
}

TEST_F(TouchLayoutTest, EveryControlForAFingerIsLargeEnough) {
    StartUp(kPlant);
    const std::pair<const char*, wxWindow*> controls[] = {
        {"mode", frame->m_Modus},
        {"timer", frame->m_setuptimer},
        {"vehicle", frame->m_autosetup},
        {"power slider", frame->m_maxLeistung_Slider},
        {"start level", frame->m_ladestandStart},
        {"battery first", frame->m_speicherFirst},
        {"car from battery", frame->m_speicher2Car},
        {"battery threshold", frame->SliderSpeicherMinimum},
    };
    for (const auto& [name, control] : controls) {
        const wxSize size = control->GetSize();
        EXPECT_GE(std::min(size.x, size.y), kTouchTarget) << name << " " << size.x << "x" << size.y;
    }
}

// Each tap lands near an edge of the control, where a finger that misses the middle lands.
TEST_F(TouchLayoutTest, ATapAnywhereOnAControlActs) {
    StartUp(kPlant);
    frame->m_maxLeistung_Slider->SetRange(0, 22000);
    frame->m_maxLeistung_Slider->SetValue(0);
    frame->Raise();
    PumpEvents(100);

    wxSlider* power = frame->m_maxLeistung_Slider;
    Tap(power, power->GetSize().x / 2, 1);  // the top row of the track's band
    EXPECT_NEAR(power->GetValue(), 11000, 440);  // the knob's centre under the finger
    EXPECT_EQ(frame->m_SliederValue->GetLabel(), wxString::Format("%i", power->GetValue()));
    Tap(power, power->GetSize().x - 3, power->GetSize().y - 2);  // bottom right corner
    EXPECT_EQ(power->GetValue(), 22000);

    Tick(frame->m_speicherFirst, false);
    wxCheckBox* toCar = frame->m_speicher2Car;
    Tap(toCar, toCar->GetSize().x - 3, toCar->GetSize().y - 3);  // far from its small box
    EXPECT_TRUE(toCar->IsChecked());
    EXPECT_TRUE(frame->SliderSpeicherMinimum->IsShown());

    wxSlider* threshold = frame->SliderSpeicherMinimum;
    // The knob's centre goes under the finger; it travels the track less 15 pixels at each end.
    const int travel = threshold->GetSize().x - 30;
    for (const int x : {15 + travel / 5, 15 + travel * 3 / 4}) {
        Tap(threshold, x, x < 100 ? threshold->GetSize().y - 2 : 1);
        EXPECT_NEAR(threshold->GetValue(), 100 * (x - 15) / travel, 2) << "tap at " << x;
    }
    EXPECT_EQ(frame->speicherMinimumValue->GetLabel(),
              wxString::Format("%i", threshold->GetValue()));

    // "+" and "-" take the control's whole height, each kTouchTarget wide.
    wxSpinCtrl* level = frame->m_ladestandStart;
    const wxSize size = level->GetSize();
    const struct {
        int x, y, value;
    } taps[] = {
        {size.x - 4, 2, 1},                           // "+", top right
        {size.x - kTouchTarget + 4, size.y - 3, 2},   // "+", its bottom left
        {size.x - kTouchTarget - 4, 2, 1},            // "-", its top right
        {size.x - 2 * kTouchTarget + 4, size.y - 3, 0},  // "-", its bottom left
    };
    for (const auto& tap : taps) {
        Tap(level, tap.x, tap.y);
        EXPECT_EQ(level->GetValue(), tap.value) << "tap at " << tap.x << "," << tap.y;
    }
    Steuerung.ApplyMessages();
    EXPECT_EQ(Session.Vorladung, 0);
    EXPECT_EQ(SliderValue, 22000);
    EXPECT_TRUE(Regelung.speicher2Car);
    EXPECT_EQ(Regelung.speicherMinimum, threshold->GetValue());
}

TEST_F(TouchLayoutTest, MenuSwitchesFullscreenAndKeepsTheChoiceEscapeOnlyLeaves) {
    StartUp(kPlant);
    ASSERT_FALSE(frame->IsFullScreen());
    wxCommandEvent menu(wxEVT_MENU, OrventoFrame::ID_MenuVollbild);
    frame->ProcessWindowEvent(menu);
    PumpEvents(100);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(frame->MenuItemVollbild->IsChecked());
    std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[21], "Vollbild=1");
    EXPECT_EQ(lines[0], "Wechselrichter=Nicht vorhanden");

    frame->m_ladestandStart->SetFocus();  // Escape works wherever the focus is
    PumpEvents(30);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    PumpEvents(100);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_FALSE(frame->MenuItemVollbild->IsChecked());
    EXPECT_EQ(ReadFileLines("Config.cfg")[21], "Vollbild=1") << "the next start is fullscreen";

    frame->ProcessWindowEvent(menu);
    frame->ProcessWindowEvent(menu);
    PumpEvents(100);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_EQ(ReadFileLines("Config.cfg")[21], "Vollbild=0");
}

class StartViewTest : public TouchLayoutTest {};

TEST_F(StartViewTest, FullscreenFromTheSettingOrTheCommandLine) {
    const struct {
        const char* name;
        std::string config;
        bool flag;
        bool fullscreen;
    } cases[] = {
        {"file of 21 lines", kPlant, false, false},
        {"setting on", std::string(kPlant) + std::string(18, '\n') + "Vollbild=1\n", false, true},
        {"setting off", std::string(kPlant) + std::string(18, '\n') + "Vollbild=0\n", false, false},
        {"--vollbild with the setting off",
         std::string(kPlant) + std::string(18, '\n') + "Vollbild=0\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlobals();
        auto* window = new OrventoFrame(nullptr);
        window->startVollbild = c.flag;
        window->Show();
        WriteFileBytes("Config.cfg", c.config);
        window->OnInit(false);
        PumpEvents(50);
        EXPECT_EQ(window->IsFullScreen(), c.fullscreen);
        EXPECT_EQ(window->MenuItemVollbild->IsChecked(), c.fullscreen);
        window->StopControl();
        window->Destroy();
        PumpEvents(50);
    }
}
