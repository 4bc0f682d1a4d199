// The main window on an 800 x 480 screen with a window manager and a 36-pixel panel at the top
// (run by small-screen.sh): fullscreen and maximized, every control, the menu and the whole
// status bar are on the screen, and the vehicle dialog opens inside it.
#include "../config/DialogDriver.h"
#include "Autoauswahl.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <functional>
#include <wx/app.h>
#include <wx/display.h>

namespace {
const wxRect kScreen(0, 0, 800, 480);
const wxRect kBelowPanel(0, 36, 800, 444);

// Waits for the window manager (bounded: at most about 3 s).
bool Settled(const std::function<bool()>& done) {
    for (int round = 0; round < 60; ++round) {
        if (done()) return true;
        PumpEvents(50);
    }
    return done();
}

std::string Text(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

class SmallScreenTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        ASSERT_EQ(wxDisplay(0u).GetGeometry(), kScreen) << "run through small-screen.sh";
        WriteFileBytes("Config.cfg",
                       "Wechselrichter=Nicht vorhanden\nWallbox=Nicht vorhanden\nNurSonne=1\n");
        frame = new OrventoFrame(nullptr);
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        frame->OnInit(false);  // the test plays the control thread
        frame->RunCycleHere();
        // All four threshold controls shown, as after a click on a battery rule.
        frame->m_speicher2Car->SetValue(true);
        wxCommandEvent click(wxEVT_CHECKBOX, OrventoFrame::ID_CHECKBOX2);
        click.SetInt(1);
        frame->ProcessWindowEvent(click);
        PumpEvents(200);
    }
    void TearDown() override {
        frame->StopControl();
        frame->Destroy();
        PumpEvents(50);
        ScratchDirTest::TearDown();
    }
    // Every shown control, the menu bar and the status bar lie inside `area`, the controls
    // above the status bar; each status field lies inside the bar.
    void ExpectAllInside(const wxRect& area) {
        const wxRect bar = frame->StatusBar->GetScreenRect();
        EXPECT_TRUE(area.Contains(bar)) << "status bar " << Text(bar);
        EXPECT_EQ(bar.width, area.width);
        for (int field = 0; field < frame->StatusBar->GetFieldsCount(); ++field) {
            wxRect r;
            ASSERT_TRUE(frame->StatusBar->GetFieldRect(field, r));
            EXPECT_LE(r.GetRight(), bar.width) << "field " << field;
        }
        int checked = 0;
        for (wxWindow* child : frame->GetChildren()) {
            if (!child->IsShown() || child == frame->StatusBar) continue;
            const wxRect r = child->GetScreenRect();
            EXPECT_TRUE(area.Contains(r)) << child->GetLabel() << " at " << Text(r);
            EXPECT_LE(r.GetBottom(), bar.GetTop()) << child->GetLabel() << " at " << Text(r);
            ++checked;
        }
        EXPECT_GE(checked, 40);
        EXPECT_TRUE(area.Contains(Menu())) << "menu " << Text(Menu());
    }
    wxRect Menu() const { return frame->GetMenuBar()->GetScreenRect(); }
    OrventoFrame* frame = nullptr;
};
}  // namespace

TEST_F(SmallScreenTest, TooLargeForTheScreenItStartsMaximizedBelowThePanel) {
    EXPECT_EQ(wxDisplay(0u).GetClientArea(), kBelowPanel);
    ASSERT_TRUE(Settled([&] { return frame->IsMaximized(); }));
    // The window's own rectangle counts the manager's frame by guess; its parts are exact.
    ASSERT_TRUE(Settled([&] { return kBelowPanel.Contains(Menu()) && Menu().y > 36; }))
        << Text(Menu());
    printf("maximized: menu %s, client %dx%d\n", Text(Menu()).c_str(),
           frame->GetClientSize().x, frame->GetClientSize().y);
    ExpectAllInside(kBelowPanel);
}

TEST_F(SmallScreenTest, FullscreenCoversTheScreenWithMenuAndStatusBar) {
    frame->SetVollbild(true);
    ASSERT_TRUE(Settled([&] {
        return Menu().GetTopLeft() == wxPoint(0, 0) &&
               frame->StatusBar->GetScreenRect().GetBottom() == kScreen.GetBottom();
    })) << Text(Menu()) << " " << Text(frame->StatusBar->GetScreenRect());
    printf("fullscreen: client %dx%d\n", frame->GetClientSize().x, frame->GetClientSize().y);
    ExpectAllInside(kScreen);
    EXPECT_EQ(frame->StatusBar->GetScreenRect().GetBottom(), kScreen.GetBottom());
    EXPECT_TRUE(frame->GetMenuBar()->IsShown());

    frame->SetVollbild(false);
    ASSERT_TRUE(Settled([&] { return Menu().y > 0; }));
    EXPECT_FALSE(frame->IsFullScreen());
}

// The vehicle dialog (800 x 440 inside, about 460 with its title) is taller than the 444 pixels
// below the panel, and the window manager keeps it out of the panel: it opens at the panel's
// foot, all its width on the screen and its "Ok" and "Zurück" within a finger's reach (at most
// their bottom line of pixels below the screen's edge).
TEST_F(SmallScreenTest, VehicleDialogOpensWithItsButtonsOnTheScreen) {
    for (bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "fullscreen" : "maximized");
        frame->SetVollbild(fullscreen);
        ASSERT_TRUE(Settled([&] { return (Menu().y == 0) == fullscreen; }));
        wxRect client, buttons;
        DialogDriver<Autoauswahl> driver([&](Autoauswahl& d) {
            PumpEvents(300);
            client = wxRect(d.ClientToScreen(wxPoint(0, 0)), d.GetClientSize());
            buttons = d.OkButton->GetScreenRect().Union(d.ZurueckButton->GetScreenRect());
            ClickOn(d.ZurueckButton);
        });
        wxCommandEvent click(wxEVT_BUTTON, OrventoFrame::ID_BITMAPBUTTON2);
        frame->ProcessWindowEvent(click);
        EXPECT_EQ(driver.opened, 1);
        EXPECT_EQ(client.GetSize(), wxSize(800, 440));
        EXPECT_GE(client.GetLeft(), 0);
        EXPECT_LE(client.GetRight(), 800) << Text(client);  // 1 pixel of border on its left
        EXPECT_GE(client.GetTop(), kBelowPanel.GetTop()) << Text(client);
        EXPECT_GE(buttons.GetTop(), client.GetTop());
        EXPECT_LE(buttons.GetBottom() - kScreen.GetBottom(), 3) << Text(buttons);
    }
}
