// The control's time rules count seconds on the monotonic clock, whatever the cycle takes and
// whatever the wall clock does.
#include "RegelungFixture.h"
#include <algorithm>
#include <functional>

namespace {
class TimeRulesTest : public RegelungFixture {
protected:
    void SetUp() override {
        RegelungFixture::SetUp();
        Clock::SetMonoForTesting([this] { return monoMs; });
    }
    // One run after stepMs on the monotonic clock; the wall clock follows in whole seconds.
    Commands Run(int64_t stepMs) {
        monoMs += stepMs;
        now = static_cast<int32_t>(wallBase + (monoMs - monoBase) / 1000);
        Cycle();
        return Take();
    }
    void StartAt() {
        wallBase = now;
        monoBase = monoMs;
        Session.newMono = monoMs;
        Session.StartMono = monoMs - 600000;
    }

    int64_t monoMs = 77000000;
    int64_t monoBase = 0;
    int64_t wallBase = 0;
};

const char kOutage[] = "Keine Netz- und Speicherwerte: \xC3\x9C" "berschussladen angehalten";

// Solar-only charging stops once grid and battery readings have failed for 30 s, counted from
// the last fresh reading, at any cycle length.
TEST_F(TimeRulesTest, SolarOnlyStopsAfter30SecondsOfFailedReadingsAtAnyCycleLength) {
    const struct {
        int64_t stepMs;
        int stopsAtRun;  // the failed run that disables: 30 s after the last fresh reading
    } cases[] = {{2000, 15}, {3000, 10}, {5000, 6}, {4700, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepMs);
        Fresh();
        Clock::SetMonoForTesting([this] { return monoMs; });
        RunningSession();
        StartAt();
        Netz.Leistung = -2000;
        Run(c.stepMs);  // the last fresh reading
        Regelung.netzLesung = Regelung.speicherLesung = -9;
        int stoppedAt = 0;
        for (int run = 1; run <= 40 && stoppedAt == 0; ++run) {
            const Commands sent = Run(c.stepMs);
            if (!sent.empty() && sent.front() == "disable") stoppedAt = run;
        }
        EXPECT_EQ(stoppedAt, c.stopsAtRun);
        EXPECT_EQ(Messages("Event.log"), Commands{kOutage});
    }
}

// The grid-assistance budget is timerBezug minutes of assistance, however long a cycle takes.
TEST_F(TimeRulesTest, GridAssistanceLastsTimerBezugMinutesAtAnyCycleLength) {
    for (int64_t stepMs : {2000, 4700}) {
        SCOPED_TRACE(stepMs);
        Fresh();
        Clock::SetMonoForTesting([this] { return monoMs; });
        RunningSession();
        StartAt();
        Session.NetzTimerKeinBezug = 0;
        Netz.Leistung = -1479.9;  // 5995 mA: assistance tops up to 6 A
        Netz.Status = Speicher.Status = 0;
        int assisted = 0;
        for (int run = 0; run < 2000; ++run) {
            const Commands sent = Run(stepMs);
            if (sent.empty() || sent.front() != "freigeben 6000") break;
            ++assisted;
        }
        const double seconds = assisted * stepMs / 1000.0;
        EXPECT_GE(seconds, 1800) << assisted << " runs";
        EXPECT_LT(seconds, 1800 + stepMs / 1000.0) << assisted << " runs";
    }
}

// Direct charging at 4000 W with 1000 W from the grid while the wall clock jumps: the session's
// duration and energy follow the monotonic clock; its start and end stamps stay wall time.
TEST_F(TimeRulesTest, WallClockJumpsChangeNeitherDurationNorEnergy) {
    const struct {
        const char* name;
        int32_t jumpS;
    } cases[] = {{"three days forward", 3 * 86400}, {"ten minutes back", -600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Clock::SetMonoForTesting([this] { return monoMs; });
        RunningSession();
        Regelung.nurSonne = false;
        WallboxV.actLeistung = 4000;
        Netz.Leistung = 1000;
        Netz.Status = Speicher.Status = 0;
        StartAt();
        for (int run = 0; run < 30; ++run) Run(2000);  // one minute
        wallBase += c.jumpS;                             // the time sync sets the clock
        for (int run = 0; run < 30; ++run) Run(2000);  // another minute
        EXPECT_EQ(Session.Sessiondauer, 600 + 120);
        EXPECT_FLOAT_EQ(Session.Ladungcount, 4000.0f * 120);
        EXPECT_FLOAT_EQ(Session.Bezugcount, 1000.0f * 120);

        WallboxV.AutoVerbunden = false;  // the car leaves
        Run(2000);
        EXPECT_EQ(Session.Sessiondauer, 600 + 122);
        const Commands summary = Messages("Session.log");
        ASSERT_FALSE(summary.empty());
        EXPECT_NE(summary.back().find("Dauer: 12M:02"), std::string::npos) << summary.back();
        EXPECT_EQ(Session.Endzeit, now);
    }
}
// Passing clouds in solar-only mode: a lack of surplus disables the station only after 60 s in
// a row, holding 6 A meanwhile; after a disable no enable for 30 s. The station reports what it
// was told at the next run.
TEST_F(TimeRulesTest, PassingCloudsDoNotSwitchTheStation) {
    RunningSession();
    StartAt();
    Regelung.maxBezug = 0;  // no grid assistance: the lack is the surplus alone
    const struct {
        const char* name;
        int seconds;
        double grid;             // W, negative = feed-in
        int disables, enables;   // in this stretch
        int64_t firstAtS;        // s into the stretch of its first switch, -1: none
    } steps[] = {
        {"sun", 20, -3500, 0, 0, -1},
        {"a 10 s shade keeps 6 A", 10, -500, 0, 0, -1},
        {"sun again", 20, -3500, 0, 0, -1},
        // The lack begins with the stretch's first run (2 s in): 60 s later, at 62 s.
        {"70 s of shade disable once, after 60 s", 70, -500, 1, 0, 62},
        // The sun is back 8 s after that disable: the enable waits 22 s more.
        {"sun soon after the disable waits until 30 s after it", 40, -3500, 0, 1, 22},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Netz.Leistung = step.grid;
        int disables = 0, enables = 0;
        int64_t firstAt = -1;
        for (int t = 2; t <= step.seconds; t += 2) {
            const Commands sent = Run(2000);
            const bool wasEnabled = WallboxV.entsperrt;
            for (const std::string& command : sent) {
                // A switch of the station: a disable repeated to a disabled one is none.
                const bool switches = (command == "disable" && WallboxV.entsperrt) ||
                                      (command == "enable" && !WallboxV.entsperrt);
                if (!switches) continue;
                ++(command == "enable" ? enables : disables);
                WallboxV.entsperrt = command == "enable";
                if (firstAt < 0) firstAt = t;
            }
            if (wasEnabled && WallboxV.entsperrt && step.grid > -1000) {
                EXPECT_EQ(sent.front(), "freigeben 6000") << t << " s";
            }
        }
        EXPECT_EQ(disables, step.disables);
        EXPECT_EQ(enables, step.enables);
        EXPECT_EQ(firstAt, step.firstAtS);
    }
}

// What stops charging for safety or by the user's choice acts at once, whatever the clouds.
TEST_F(TimeRulesTest, SafetyAndTheUsersChoiceDisableAtOnce) {
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the user switches from direct to solar only", [] { Regelung.nurSonne = true; }},
        {"the vehicle leaves", [] { WallboxV.AutoVerbunden = false; }},
        {"emergency power", [] { Solar.Notstrom = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Clock::SetMonoForTesting([this] { return monoMs; });
        RunningSession();
        StartAt();
        Regelung.nurSonne = false;
        Regelung.maxBezug = 0;
        Netz.Leistung = -500;  // too little for solar only
        Run(2000);              // direct: charging
        c.change();
        const Commands sent = Run(2000);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "disable"), sent.end());
    }
}
}  // namespace
