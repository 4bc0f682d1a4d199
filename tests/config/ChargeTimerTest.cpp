// The charge timer dialog driven as a user would: opening, date steps, hour, minute, level.
#include "ChargeTimer.h"
#include "Clock.h"
#include "DialogDriver.h"
#include "Globals.h"
#include "TestSupport.h"
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {
class ChargeTimerTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // A zone with summer time, so that date steps across its changes can be checked.
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        if (hadTz) oldTz = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz)
            setenv("TZ", oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        ScratchDirTest::TearDown();
    }
    // Opens the dialog at the given local moment over the session the window shows, lets the
    // user act in it and keeps what it hands back to its opener in `ziel` and `zielProzent`.
    int OpenAt(const wxDateTime& now, std::function<void(ChargeTimer&)> actions,
               const SessionAnlage& shown = SessionAnlage()) {
        Clock::SetForTesting([now] { return static_cast<int32_t>(now.GetTicks()); });
        DialogDriver<ChargeTimer> driver(std::move(actions));
        ChargeTimer dialog(nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize, shown);
        const int result = dialog.ShowModal();
        EXPECT_EQ(driver.opened, 1);
        ziel = dialog.Ziel();
        zielProzent = dialog.ZielProzent();
        return result;
    }
    static wxDateTime Local(int day, wxDateTime::Month month, int year, int hour, int minute,
                            int second = 0) {
        return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), month, year,
                          static_cast<wxDateTime::wxDateTime_t>(hour),
                          static_cast<wxDateTime::wxDateTime_t>(minute),
                          static_cast<wxDateTime::wxDateTime_t>(second));
    }
    bool hadTz = false;
    std::string oldTz;
    wxDateTime ziel;       // the target moment the last dialog handed back
    int zielProzent = -1;  // and its level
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

// One step of the date's spin button, with the arrow keys it takes.
void ClickDate(ChargeTimer& d, bool up) { PressKeys(d.m_changeDate, up ? WXK_UP : WXK_DOWN, 1); }

std::string Date(ChargeTimer& d) { return d.m_targetDate->GetLabel().ToStdString(); }
}  // namespace

TEST_F(ChargeTimerTest, OpensAtTheCurrentMomentAndStartKeepsIt) {
    const wxDateTime now = Local(6, wxDateTime::Dec, 2026, 14, 37, 25);
    SessionAnlage shown;  // no timer running
    shown.ZielProzent = 55;
    Session.ZielProzent = 55;
    const int result = OpenAt(now, [](ChargeTimer& d) {
        SaveShot(d, "ChargeTimer");
        EXPECT_EQ(Date(d), "06.12.2026");
        EXPECT_EQ(d.m_targetStunde->GetValue(), 14);
        EXPECT_EQ(d.m_targetMinuten->GetValue(), 37);
        EXPECT_EQ(d.m_targetProzent->GetValue(), 100);
        EXPECT_EQ(d.m_valueProzent->GetLabel(), "100 %");
        EXPECT_EQ(d.m_changeDate->GetValue(), 0);
        ClickOn(d.Ok);
    }, shown);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ziel, now);  // seconds of the opening moment included
    EXPECT_EQ(zielProzent, 100);
    // The opener hands the target to the control and switches the timer on, not the dialog.
    EXPECT_FALSE(Session.TimerTarget.IsValid());
    EXPECT_EQ(Session.ZielProzent, 55);
    EXPECT_FALSE(Session.TimerStarted);
}

TEST_F(ChargeTimerTest, EveryClickMovesOneDayAndTheButtonRangeNeverLimits) {
    const wxDateTime now = Local(6, wxDateTime::Dec, 2026, 14, 37, 25);
    OpenAt(now, [&](ChargeTimer& d) {
        for (int i = 0; i < 3; ++i) ClickDate(d, true);
        ClickDate(d, false);
        EXPECT_EQ(Date(d), "08.12.2026");
        EXPECT_EQ(d.m_changeDate->GetValue(), 0);

        for (int i = 0; i < 20; ++i) ClickDate(d, true);
        EXPECT_EQ(Date(d), "28.12.2026");
        for (int i = 0; i < 22 + 15; ++i) ClickDate(d, false);
        EXPECT_EQ(Date(d), "21.11.2026");
        ClickOn(d.Ok);
    });
    EXPECT_EQ(ziel, now - wxTimeSpan::Days(15));
}

TEST_F(ChargeTimerTest, DateStepsRollOverMonthsAndYearsAndAcrossClockChanges) {
    const struct {
        wxDateTime opened;
        bool up;
        const char* date;
        int hour;  // the hour field follows the target's local clock time
    } cases[] = {
        {Local(31, wxDateTime::Dec, 2026, 10, 0), true, "01.01.2027", 10},
        {Local(1, wxDateTime::Jan, 2027, 10, 0), false, "31.12.2026", 10},
        {Local(28, wxDateTime::Feb, 2028, 23, 59), true, "29.02.2028", 23},
        {Local(30, wxDateTime::Apr, 2026, 8, 5), true, "01.05.2026", 8},
        // 24 hours across the start of summer time end one hour later on the clock ...
        {Local(28, wxDateTime::Mar, 2026, 14, 37), true, "29.03.2026", 15},
        {Local(29, wxDateTime::Mar, 2026, 14, 37), false, "28.03.2026", 13},
        // ... and across its end one hour earlier.
        {Local(24, wxDateTime::Oct, 2026, 14, 37), true, "25.10.2026", 13},
    };
    for (const auto& c : cases) {
        OpenAt(c.opened, [&](ChargeTimer& d) {
            ClickDate(d, c.up);
            EXPECT_EQ(Date(d), c.date) << c.opened.FormatISOCombined();
            EXPECT_EQ(d.m_targetStunde->GetValue(), c.hour) << c.opened.FormatISOCombined();
            EXPECT_EQ(d.m_targetMinuten->GetValue(), c.opened.GetMinute());
            ClickOn(d.Ok);
        });
        const wxTimeSpan day = wxTimeSpan::Hours(24);
        ASSERT_TRUE(ziel.IsValid()) << c.opened.FormatISOCombined();
        EXPECT_EQ(ziel, c.up ? c.opened + day : c.opened - day);
        EXPECT_EQ(ziel.GetHour(), c.hour);
    }
}

TEST_F(ChargeTimerTest, HourAndMinuteSetTheTargetAndKeepDateAndSeconds) {
    const wxDateTime now = Local(6, wxDateTime::Dec, 2026, 14, 37, 25);
    OpenAt(now, [](ChargeTimer& d) {
        PressKeys(d.m_targetStunde, WXK_UP, 3);
        PressKeys(d.m_targetMinuten, WXK_DOWN, 2);
        EXPECT_EQ(d.m_targetStunde->GetValue(), 17);
        EXPECT_EQ(d.m_targetMinuten->GetValue(), 35);
        ClickOn(d.Ok);
    });
    EXPECT_EQ(ziel, Local(6, wxDateTime::Dec, 2026, 17, 35, 25));
}

// The dialog edits copies: what the user sets goes back to its opener only with "Start", and
// the records of the control stay untouched while it is open and after it.
TEST_F(ChargeTimerTest, SliderSetsTheLevelAndOnlyStartAppliesTheEdits) {
    const wxDateTime now = Local(6, wxDateTime::Dec, 2026, 14, 37, 25);
    const wxDateTime running = Local(9, wxDateTime::Dec, 2026, 7, 0);
    for (bool start : {false, true}) {
        SCOPED_TRACE(start);
        Session.TimerTarget = running;
        Session.ZielProzent = 55;
        const int result = OpenAt(now, [start, running](ChargeTimer& d) {
            PressKeys(d.m_targetProzent, WXK_LEFT, 20);
            EXPECT_EQ(d.m_targetProzent->GetValue(), 80);
            EXPECT_EQ(d.m_valueProzent->GetLabel(), "80%");
            ClickDate(d, true);
            EXPECT_EQ(Session.ZielProzent, 55);  // not while the dialog is open
            EXPECT_EQ(Session.TimerTarget, running);
            ClickOn(start ? d.Ok : d.back);
        }, Session);
        EXPECT_EQ(result, start ? wxID_OK : wxID_CANCEL);
        if (start) {
            EXPECT_EQ(zielProzent, 80);
            EXPECT_EQ(ziel, now + wxTimeSpan::Days(1));
        }
        EXPECT_EQ(Session.ZielProzent, 55);
        EXPECT_EQ(Session.TimerTarget, running);
    }
}

// A running timer opens at its own target, so "Start" without an edit keeps it instead of
// asking for "now, 100 %" (full power from the grid at once).
TEST_F(ChargeTimerTest, RunningTimerOpensAtItsTargetAndStartKeepsIt) {
    const wxDateTime now = Local(6, wxDateTime::Dec, 2026, 14, 37, 25);
    const wxDateTime running = Local(9, wxDateTime::Dec, 2026, 7, 5, 10);
    SessionAnlage shown;
    shown.TimerTarget = running;
    shown.ZielProzent = 70;
    shown.TimerStarted = true;
    const int result = OpenAt(now, [](ChargeTimer& d) {
        EXPECT_EQ(Date(d), "09.12.2026");
        EXPECT_EQ(d.m_targetStunde->GetValue(), 7);
        EXPECT_EQ(d.m_targetMinuten->GetValue(), 5);
        EXPECT_EQ(d.m_targetProzent->GetValue(), 70);
        EXPECT_EQ(d.m_valueProzent->GetLabel(), "70%");
        ClickOn(d.Ok);
    }, shown);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ziel, running);
    EXPECT_EQ(zielProzent, 70);
}
