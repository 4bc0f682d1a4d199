// The control when devices misbehave: readings that stop, long time steps, commands the station
// has no use for, and the grid draw that grid assistance tolerates.
#include "RegelungFixture.h"
#include <functional>

namespace {
class RegelungFaultsTest : public RegelungFixture {
protected:
    // The storage system's read failed (it leaves grid and battery unread) or succeeded.
    static void Readings(bool fresh) {
        Netz.Status = Speicher.Status = fresh ? 0 : -9;
        Regelung.netzLesung = Regelung.speicherLesung = fresh ? 0 : -9;
    }

    Commands Run() {
        now += 2;
        Cycle();
        return Take();
    }
};

const char kOutage[] = "Keine Netz- und Speicherwerte: \xC3\x9C" "berschussladen angehalten";
const char kBack[] = "Netz- und Speicherwerte wieder vorhanden";

// 1900 W of surplus on one phase: 8260 mA, with the start-up defaults.
TEST_F(RegelungFaultsTest, SolarOnlyStopsOnceReadingsHaveFailedFor30Seconds) {
    RunningSession();
    Netz.Leistung = -2000;
    const Commands released = {"freigeben 8260", "Anzeige 1899"};
    const struct {
        const char* name;
        int cycles;
        bool fresh;
        std::function<void()> station;  // what the station reports before these cycles
        Commands each;                  // commands of every one of these cycles
        Commands events;                // "Event.log" afterwards
    } steps[] = {
        {"14 failed cycles still release on the last values", 14, false, {}, released, {}},
        {"one fresh reading starts the count again", 1, true, {}, released, {}},
        {"14 more failed cycles", 14, false, {}, released, {}},
        {"the 15th in a row disables the station", 1, false, {},
         {"disable", "Anzeige Sonne?"}, {kOutage}},
        {"then nothing more is released or sent", 20, false,
         [] { WallboxV.entsperrt = false; }, {}, {kOutage}},
        {"fresh readings resume through the start rule: no enable below initBilanz", 3, true,
         {}, released, {kOutage, kBack}},
        {"a feed-in of initBilanz enables the station", 1, true,
         [] { Netz.Leistung = -3400; }, {"enable", "freigeben 14347", "Anzeige 3299"},
         {kOutage, kBack}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.station) step.station();
        Readings(step.fresh);
        for (int i = 0; i < step.cycles; ++i) ASSERT_EQ(Run(), step.each) << "cycle " << i;
        EXPECT_EQ(Messages("Event.log"), step.events);
    }
}

// Which readings the available power is built from: grid and battery, judged by the result of
// the read that should have produced them. A role without a device has nothing to fail.
TEST_F(RegelungFaultsTest, FreshMeansGridAndBatteryReadThisCycle) {
    const struct {
        int32_t netz, speicher;
        bool stops;
    } cases[] = {
        {-9, -9, true},  {-8, 0, true},   {0, -3, true},
        {0, 0, false},   {0, -10, false}, {-10, -10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.netz << " " << c.speicher);
        Fresh();
        RunningSession();
        Netz.Leistung = -2000;
        for (int i = 0; i < 15; ++i) {
            Regelung.netzLesung = c.netz;
            Regelung.speicherLesung = c.speicher;
            Run();
        }
        EXPECT_EQ(Messages("Event.log").size(), c.stops ? 1u : 0u);
        WallboxV.entsperrt = !c.stops;  // the station's next report after a disable
        Regelung.netzLesung = c.netz;
        Regelung.speicherLesung = c.speicher;
        EXPECT_EQ(Run().empty(), c.stops);
    }
}

// Direct mode charges regardless of surplus, readings or not; solar-only entered during an
// outage still disables once.
TEST_F(RegelungFaultsTest, DirectModeIsNotStoppedByMissingReadings) {
    RunningSession();
    Regelung.nurSonne = false;
    Readings(false);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Run(), (Commands{"freigeben 16000", "Anzeige 0"}));
    EXPECT_EQ(Messages("Event.log"), Commands{kOutage});
    Regelung.nurSonne = true;
    EXPECT_EQ(Run(), (Commands{"disable", "Anzeige Sonne?"}));
    WallboxV.entsperrt = false;  // the station's next report
    EXPECT_EQ(Run(), Commands{});
    Regelung.nurSonne = false;
    EXPECT_EQ(Run(), (Commands{"enable", "freigeben 16000", "Anzeige 0"}));
    Regelung.nurSonne = true;
    EXPECT_EQ(Run(), (Commands{"disable", "Anzeige Sonne?"}));
}

// Grid assistance adds the tolerated draw maxBezug, nothing else: with the car at 6 A and no
// reserve it holds while the grid draw stays within maxBezug.
TEST_F(RegelungFaultsTest, GridAssistanceHoldsWhileTheDrawIsWithinMaxBezug) {
    const struct {
        int phases;
        double maxBezug;
        double draw;  // W from the grid
        bool assisted;
    } cases[] = {
        {1, 200, 190, true},   {1, 200, 210, false},   {3, 200, 190, true},
        {3, 200, 210, false},  {3, 200, 2100, false},  {1, 1000, 900, true},
        {1, 1000, 1100, false}, {3, 1000, 900, true},  {3, 1000, 1100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phases << " phases, maxBezug " << c.maxBezug
                                        << ", draw " << c.draw);
        Fresh();
        RunningSession();
        Session.NetzTimerKeinBezug = 0;
        Regelung.Ladebilanz = 0;
        Regelung.maxBezug = c.maxBezug;
        double* strom[] = {&WallboxV.Strom1, &WallboxV.Strom2, &WallboxV.Strom3};
        double* spannung[] = {&WallboxV.Spannung1, &WallboxV.Spannung2, &WallboxV.Spannung3};
        for (int p = 0; p < c.phases; ++p) {
            *strom[p] = 6000;
            *spannung[p] = 230;
        }
        WallboxV.actLeistung = 1380.0 * c.phases;
        Netz.Leistung = c.draw;
        // Assisted or not, a lack that has just begun holds 6 A; only assistance spends the
        // grid-assistance budget.
        EXPECT_EQ(Run(), (Commands{"freigeben 6000", "Anzeige " + std::to_string(1380 * c.phases)}));
        EXPECT_EQ(Session.NetzTimerBezug > 0, c.assisted);
    }
}

// Car 4000 W, grid 1000 W: each counted second adds 4000 W·s charged and 1000 W·s from the grid.
TEST_F(RegelungFaultsTest, TimeStepsLongerThanTenSecondsAreNotCounted) {
    RunningSession();
    Regelung.nurSonne = false;
    WallboxV.actLeistung = 4000;
    Netz.Leistung = 1000;
    Session.newtime = now;
    Session.newMono = int64_t{now} * 1000;
    const struct {
        int32_t step;     // seconds since the last run
        float counted;    // seconds counted so far
    } steps[] = {
        {2, 2},  {10, 12}, {11, 12}, {3600, 12}, {2, 14},
        {86400 * 3, 14},   {-60, 14}, {2, 16},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        now += s.step;
        Cycle();
        EXPECT_FLOAT_EQ(Session.Ladungcount, 4000 * s.counted);
        EXPECT_FLOAT_EQ(Session.Bezugcount, 1000 * s.counted);
        EXPECT_FLOAT_EQ(Session.Oekobilaz, 75);
    }

    // A minute of emergency power: the first run after it does not count the minute.
    Solar.Notstrom = 1;
    for (int i = 0; i < 30; ++i) Run();
    Solar.Notstrom = 0;
    Run();
    EXPECT_FLOAT_EQ(Session.Ladungcount, 4000 * 16);
    Run();
    EXPECT_FLOAT_EQ(Session.Ladungcount, 4000 * 18);
}

// A command the station has no use for (the charge controller has no display) answers -9
// without traffic; that is no station status, while a real failure of a display text is.
TEST_F(RegelungFaultsTest, ACommandThatDoesNotApplyIsNoStationStatus) {
    const struct {
        const char* name;
        bool connected;
        int32_t anzeige;  // the facade's answer to "Anzeige ..."
        int32_t status;   // WallboxV.Status afterwards
    } cases[] = {
        {"surplus release, charge controller", true, -9, 0},
        {"surplus release, station that failed", true, -5, -5},
        {"no vehicle, charge controller", false, -9, 0},
        {"no vehicle, station that failed", false, -8, -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        RunningSession();
        WallboxV.AutoVerbunden = c.connected;
        WallboxV.entsperrt = false;
        Netz.Leistung = -2000;
        answers["Anzeige"] = c.anzeige;
        Run();
        EXPECT_EQ(WallboxV.Status, c.status);
    }
}
// A storage system that answers the power registers but fails a later step leaves the role
// statuses at 0 and the values at the last good reading: that is no fresh reading.
TEST_F(RegelungFaultsTest, AStorageSystemThatAnswersInPartStopsSolarCharging) {
    RunningSession();
    Netz.Leistung = -2000;
    Netz.Status = Speicher.Status = 0;       // steps 2 and 3 answered
    Regelung.netzLesung = Regelung.speicherLesung = -7;  // the read as a whole failed
    for (int i = 0; i < 14; ++i) ASSERT_FALSE(Run().empty()) << i;
    EXPECT_EQ(Run(), (Commands{"disable", "Anzeige Sonne?"}));
    EXPECT_EQ(Messages("Event.log"), Commands{kOutage});
}

// The fail-safe's "disable" goes again each run until the station reports itself disabled,
// and again after a "disable" that failed; then nothing more.
TEST_F(RegelungFaultsTest, FailSafeDisableIsRepeatedUntilItHolds) {
    RunningSession();
    Netz.Leistung = -2000;
    Readings(false);
    for (int i = 0; i < 14; ++i) Run();
    EXPECT_EQ(Run(), (Commands{"disable", "Anzeige Sonne?"}));
    const struct {
        const char* name;
        bool stationEnabled;  // what the station reports before the run
        int32_t answer;       // the station's answer to "disable"
        Commands sent;
    } steps[] = {
        {"the datagram was lost: the station still reports enabled", true, -8, {"disable"}},
        {"the last one failed: again, although the station reads disabled", false, 0,
         {"disable"}},
        {"it held", false, 0, {}},
        {"and stays so", false, 0, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        WallboxV.entsperrt = step.stationEnabled;
        answers["disable"] = step.answer;
        EXPECT_EQ(Run(), step.sent);
    }
}
}  // namespace
