// Tests of the chart's control panel: mode boxes, time window, scale limits and how it opens.
#include "WindowState.h"
#include "Grafik.h"
#include "GrafikControl.h"
#include "SunnyDayFixture.h"
#include "TestSupport.h"

namespace {
// A chart that is not shown, with its refresh timer stopped, and a panel opened on it.
class PanelTest : public ScratchDirTest {
protected:
    // The chart is created without a parent and never shown. Its timer is stopped so no tick adds
    // samples or redraws during a test.
    void SetUp() override {
        ScratchDirTest::SetUp();
        chart = new Grafik(nullptr, -1);
        chart->OnInit();
        chart->m_timer->Stop();
    }
    void TearDown() override {
        delete chart;  // takes the panel with it
        // Pending events run before the scratch directory is removed.
        PumpEvents(10);
        ScratchDirTest::TearDown();
    }
    GrafikControl& OpenPanel() {
        // Sichtbar is set first, as the chart's own click does before it opens a panel; deleting
        // the panel sets it back to false.
        chart->Sichtbar = true;
        // The panel is a child of the chart, so Panels() finds it and deleting the chart deletes
        // it.
        panel = new GrafikControl(chart, -1);
        panel->OnInit();
        return *panel;
    }
    // Used to check that at most one panel exists at a time.
    std::vector<GrafikControl*> Panels() const {
        std::vector<GrafikControl*> found;
        for (wxWindow* child : chart->GetChildren())
            if (auto* p = dynamic_cast<GrafikControl*>(child)) found.push_back(p);
        return found;
    }
    Grafik* chart = nullptr;
    GrafikControl* panel = nullptr;
};

// Handlers are called directly with bare events; each test sets the control values itself, as the
// toolkit would before the handler runs.
wxCommandEvent Click() { return wxCommandEvent(wxEVT_CHECKBOX); }
wxSpinEvent Spin() { return wxSpinEvent(wxEVT_SPIN_UP); }

// The coordinates are in the chart's client pixels.
wxMouseEvent LeftDownAt(int x, int y) {
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.m_x = x;
    event.m_y = y;
    return event;
}
}  // namespace

TEST_F(PanelTest, InitShowsTheChartState) {
    chart->Endzeit = wxDateTime(21, wxDateTime::Jun, 2026, 17, 30, 0);
    chart->AnzeigeSpanne = 36;
    chart->Folgen = false;
    chart->Autoscale = false;
    chart->maxy = 1500;
    chart->miny = -6200;
    Kombiniert = false;
    Verbrauch = true;
    GrafikControl& p = OpenPanel();
    EXPECT_FALSE(p.mFolgen->GetValue());
    EXPECT_EQ(p.mEndDate->GetValue().GetDay(), 21);
    EXPECT_EQ(p.mEndstunde->GetValue(), 17);
    EXPECT_EQ(p.mAnzeigeSpanne->GetValue(), 36);
    EXPECT_FALSE(p.mAutoScale->GetValue());
    // The labels show the scale negated and swapped: maxy 1500 appears as "-1500" on the low
    // label, miny -6200 as "6200" on the top label.
    EXPECT_EQ(p.mLowLimit->GetLabel(), "-1500");
    EXPECT_EQ(p.mTopLimit->GetLabel(), "6200");
    // The globals Kombiniert=false and Verbrauch=true leave only the Verbrauch box checked.
    EXPECT_FALSE(p.mProduktion->GetValue());
    EXPECT_TRUE(p.mVerbrauch->GetValue());
    EXPECT_FALSE(p.mKombiniert->GetValue());
    EXPECT_EQ(p.GetTitle(), "Anpassen");
}

// Every pair of children is checked for overlap, and each child must lie inside the client area of
// at least 452 × 161.
TEST_F(PanelTest, ControlsNeitherOverlapNorLeaveTheFrame) {
    GrafikControl& p = OpenPanel();
    const wxSize client = p.GetClientSize();
    EXPECT_GE(client.x, 452);
    EXPECT_GE(client.y, 161);
    const wxWindowList& children = p.GetChildren();
    for (auto a = children.begin(); a != children.end(); ++a) {
        const wxRect ra = (*a)->GetRect();
        EXPECT_TRUE(wxRect(client).Contains(ra)) << (*a)->GetLabel();
        for (auto b = std::next(a); b != children.end(); ++b)
            EXPECT_FALSE(ra.Intersects((*b)->GetRect()))
                << (*a)->GetLabel() << " / " << (*b)->GetLabel();
    }
    EXPECT_EQ(p.mProduktion->GetPosition(), wxPoint(8, 16)) << "the design's places stay";
    EXPECT_EQ(p.mEndDate->GetPosition(), wxPoint(8, 64));
}

TEST_F(PanelTest, ModeBoxesActAsARadioGroup) {
    GrafikControl& p = OpenPanel();
    wxCommandEvent click = Click();
    // Choosing Produktion clears Kombiniert and sets chart->Clear, so the next redraw erases the
    // picture.
    p.OnmProduktionClick(click);
    EXPECT_TRUE(Produktion);
    EXPECT_FALSE(Kombiniert);
    EXPECT_TRUE(chart->Clear);
    // Clear is reset so the second click's effect can be seen on its own.
    chart->Clear = false;
    p.mProduktion->SetValue(false);  // the toolkit unchecks a checked box on its click
    p.OnmProduktionClick(click);
    EXPECT_TRUE(p.mProduktion->GetValue()) << "clicking the checked box leaves it checked";
    EXPECT_TRUE(chart->Clear);
    // Verbrauch unchecks Produktion in both the global and the box, keeping one mode at a time.
    p.OnmVerbrauchClick(click);
    EXPECT_TRUE(Verbrauch);
    EXPECT_FALSE(Produktion);
    EXPECT_FALSE(p.mProduktion->GetValue());
    EXPECT_TRUE(p.mVerbrauch->GetValue());
    p.OnmKombiniertClick(click);
    EXPECT_TRUE(Kombiniert && !Verbrauch && !Produktion);
    EXPECT_TRUE(p.mKombiniert->GetValue() && !p.mVerbrauch->GetValue());
}

TEST_F(PanelTest, PickingADateShowsThatWholeDay) {
    GrafikControl& p = OpenPanel();
    ASSERT_TRUE(chart->Folgen);
    // Midnight of 14 Mar becomes 23:59:59 that day with a 24-hour span in both chart and spin
    // control, and following is switched off.
    p.mEndDate->SetValue(wxDateTime(14, wxDateTime::Mar, 2026, 0, 0, 0));
    wxDateEvent changed(p.mEndDate, p.mEndDate->GetValue(), wxEVT_DATE_CHANGED);
    p.OnmEndDateChanged(changed);
    EXPECT_EQ(chart->Endzeit, wxDateTime(14, wxDateTime::Mar, 2026, 23, 59, 59));
    EXPECT_EQ(chart->AnzeigeSpanne, 24);
    EXPECT_EQ(p.mAnzeigeSpanne->GetValue(), 24);
    EXPECT_FALSE(chart->Folgen);
    EXPECT_FALSE(p.mFolgen->GetValue());
    EXPECT_TRUE(chart->Clear);
}

TEST_F(PanelTest, EndHourKeepsDateAndSecondsAndStopsFollowing) {
    // With 13:42:17 and hour 7 the result is 07:59:17: the hour is replaced, the minute becomes
    // 59, and the date and seconds stay.
    chart->Endzeit = wxDateTime(21, wxDateTime::Jun, 2026, 13, 42, 17);
    GrafikControl& p = OpenPanel();
    p.mFolgen->SetValue(true);
    p.mEndstunde->SetValue(7);
    wxSpinEvent spin = Spin();
    p.OnmEndstundeChange(spin);
    EXPECT_EQ(chart->Endzeit, wxDateTime(21, wxDateTime::Jun, 2026, 7, 59, 17));
    EXPECT_FALSE(chart->Folgen);
    EXPECT_FALSE(p.mFolgen->GetValue());
    EXPECT_TRUE(chart->Clear);
}

TEST_F(PanelTest, SpanAndFollowReachTheChart) {
    GrafikControl& p = OpenPanel();
    // The span reaches the chart and asks for an erase.
    p.mAnzeigeSpanne->SetValue(48);
    wxSpinEvent spin = Spin();
    p.OnSpinCtrl1Change(spin);
    EXPECT_EQ(chart->AnzeigeSpanne, 48);
    EXPECT_TRUE(chart->Clear);
    chart->Clear = false;
    p.mFolgen->SetValue(false);
    wxCommandEvent click = Click();
    p.OnmFolgenClick(click);
    EXPECT_FALSE(chart->Folgen);
    EXPECT_FALSE(chart->Clear) << "follow changes nothing else";
}

TEST_F(PanelTest, StepFromAMeasuredScaleRoundsToWholeKilowatts) {
    // These values set the panel's state when it opens with auto scaling on.
    chart->miny = -3456;
    chart->maxy = 1234;
    GrafikControl& p = OpenPanel();
    ASSERT_TRUE(p.mAutoScale->GetValue());
    // The chart measures a new scale after the panel opened; the step takes that over.
    chart->miny = -3456;
    // The step uses the chart's current miny -3456: it truncates to whole kilowatts toward zero
    // (-3000) and then steps 1000 further (-4000). maxy 1789 passes through unchanged as
    // maxylimit.
    chart->maxy = 1789;
    wxSpinEvent spin = Spin();
    p.OnmLimitMaxChangeUp(spin);
    EXPECT_EQ(p.mMinyLimit, -4000);
    EXPECT_EQ(p.mTopLimit->GetLabel(), "4000");
    EXPECT_EQ(p.mLowLimit->GetLabel(), "-1789");
    EXPECT_EQ(chart->minylimit, -4000);
    EXPECT_EQ(chart->maxylimit, 1789);
    EXPECT_FALSE(chart->Autoscale);
    EXPECT_FALSE(p.mAutoScale->GetValue());
    // With auto scaling off the panel's own limits are stepped, not the chart's measured ends.
    chart->miny = -9999;
    p.OnmLimitMaxChangeUp(spin);
    EXPECT_EQ(chart->minylimit, -5000);
}

// From miny -3700 and maxy 2500, each end truncates toward zero before its 1000 W step: top
// up/down gives -3000∓1000 = -4000/-2000, bottom up/down gives 2000∓1000 = 1000/3000. The other
// end stays as measured.
TEST_F(PanelTest, EachLimitButtonStepsItsOwnEnd) {
    struct Case {
        const char* name;
        void (GrafikControl::*handler)(wxSpinEvent&);
        int minylimit, maxylimit;
        const char* top;
        const char* low;
    } cases[] = {
        {"top up", &GrafikControl::OnmLimitMaxChangeUp, -4000, 2500, "4000", "-2500"},
        {"top down", &GrafikControl::OnmLimitMaxChangeDown, -2000, 2500, "2000", "-2500"},
        {"bottom up", &GrafikControl::OnmLimitMinUpChangeUp, -3700, 1000, "3700", "-1000"},
        {"bottom down", &GrafikControl::OnmLimitMinUpChangeDown, -3700, 3000, "3700", "-3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart->miny = -3700;
        chart->maxy = 2500;
        chart->Autoscale = false;
        GrafikControl& p = OpenPanel();
        wxSpinEvent spin = Spin();
        (p.*c.handler)(spin);
        EXPECT_EQ(chart->minylimit, c.minylimit);
        EXPECT_EQ(chart->maxylimit, c.maxylimit);
        if (c.handler == &GrafikControl::OnmLimitMaxChangeUp ||
            c.handler == &GrafikControl::OnmLimitMaxChangeDown)
            EXPECT_EQ(p.mTopLimit->GetLabel(), c.top);
        else
            EXPECT_EQ(p.mLowLimit->GetLabel(), c.low);
        // Deleting the panel resets Sichtbar, so the next iteration opens a new panel.
        delete panel;
        EXPECT_FALSE(chart->Sichtbar) << "closing the panel lets it open again";
    }
}

TEST_F(PanelTest, AutoScaleClickAlwaysEndsChecked) {
    chart->Autoscale = true;
    chart->miny = -5300;
    chart->maxy = 800;
    GrafikControl& p = OpenPanel();
    wxCommandEvent click = Click();
    // This mimics the toolkit unchecking the box on a click; the handler checks it again and keeps
    // Autoscale on.
    p.mAutoScale->SetValue(false);  // the click on a checked box unchecks it first
    p.OnmAutoScaleClick(click);
    EXPECT_TRUE(p.mAutoScale->GetValue());
    EXPECT_TRUE(chart->Autoscale);
    // After a manual step the click turns auto scaling back on and shows the measured ends.
    wxSpinEvent spin = Spin();
    // A manual step turns auto scaling off.
    p.OnmLimitMinUpChangeDown(spin);
    ASSERT_FALSE(chart->Autoscale);
    chart->miny = -6100;
    p.mAutoScale->SetValue(true);
    // The click turns Autoscale back on and takes the chart's new miny -6100, shown negated as
    // "6100". maxy 800 shows as "-800".
    p.OnmAutoScaleClick(click);
    EXPECT_TRUE(chart->Autoscale);
    EXPECT_EQ(p.mMinyLimit, -6100);
    EXPECT_EQ(p.mTopLimit->GetLabel(), "6100");
    EXPECT_EQ(p.mLowLimit->GetLabel(), "-800");
}

TEST_F(PanelTest, OnlyAClickStrictlyInsideAnpassenOpensThePanelOnce) {
    chart->Size = wxSize(800, 440);
    chart->Line();
    const YTransform yt = MakeYTransform(100000, -100000, 440);  // the scale of that redraw
    // ButtonTL and ButtonBR are relative to the picture's origin; adding originY gives window
    // coordinates.
    const wxPoint tl = chart->ButtonTL + wxPoint(0, yt.originY);
    const wxPoint br = chart->ButtonBR + wxPoint(0, yt.originY);
    const int midY = (tl.y + br.y) / 2, midX = (tl.x + br.x) / 2;
    // One point on each edge of the button and one 30 px to its right; none may open a panel,
    // because only strictly inside points count.
    for (const wxPoint& border : {wxPoint(tl.x, midY), wxPoint(br.x, midY), wxPoint(midX, tl.y),
                                  wxPoint(midX, br.y), wxPoint(br.x + 30, midY)}) {
        wxMouseEvent click = LeftDownAt(border.x, border.y);
        chart->OnLeftDown(click);
        EXPECT_TRUE(Panels().empty()) << border.x << "," << border.y;
    }
    wxMouseEvent inside = LeftDownAt(tl.x + 1, br.y - 1);
    chart->OnLeftDown(inside);
    ASSERT_EQ(Panels().size(), 1u);
    EXPECT_TRUE(chart->Sichtbar);
    EXPECT_TRUE(Panels()[0]->IsShown());
    EXPECT_TRUE(Panels()[0]->mKombiniert->GetValue()) << "the chart opened in Kombiniert";
    // A second click while the panel is open adds no second panel.
    chart->OnLeftDown(inside);
    EXPECT_EQ(Panels().size(), 1u) << "one panel at a time";
    // Deleting the panel resets Sichtbar, so the next click opens a new one.
    delete Panels()[0];
    EXPECT_FALSE(chart->Sichtbar);
    chart->OnLeftDown(inside);
    EXPECT_EQ(Panels().size(), 1u);
}

// The click goes by the picture on screen: after the first redraw measured a new scale, the
// rectangle the user sees still opens the panel.
TEST_F(PanelTest, ClickUsesTheScaleOfThePictureShown) {
    // With a day of records the first Line() measures a new scale. The click is placed using the
    // start scale's origin, which is the scale of the picture on screen.
    WriteFileBytes("Energy.log", SunnyDaysLog(21, 6, 2026, 1));
    delete chart;
    chart = new Grafik(nullptr, -1);
    chart->OnInit();
    chart->m_timer->Stop();
    chart->Size = wxSize(800, 440);
    chart->Folgen = false;
    chart->AnzeigeSpanne = 24;
    chart->Endzeit = wxDateTime(wxLongLong((LocalMidnight(21, 6, 2026) + 86399) * 1000LL));
    chart->Line();
    ASSERT_TRUE(chart->Clear) << "the scale changed";
    const int shownOrigin = MakeYTransform(100000, -100000, 440).originY;
    wxMouseEvent click = LeftDownAt(50, chart->ButtonTL.y + shownOrigin + 13);
    chart->OnLeftDown(click);
    EXPECT_EQ(Panels().size(), 1u);
}

TEST_F(PanelTest, ClosingTheChartClosesItsPanel) {
    OpenPanel();
    Grafikoffen = true;
    // Deleting the chart must reset Grafikoffen and leave no GrafikControl among the top-level
    // windows.
    delete chart;
    chart = nullptr;
    EXPECT_FALSE(Grafikoffen);
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<GrafikControl*>(w), nullptr);
    chart = new Grafik(nullptr, -1);  // for TearDown
}
