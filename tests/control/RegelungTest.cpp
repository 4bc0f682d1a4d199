// Single control runs: the release decision, the commands it sends and the duration text.
#include "RegelungFixture.h"
#include "cRegelung.h"
#include <cmath>
#include <functional>

namespace {
// Gives the run tests their own fixture name; since one test walks the whole table, each row still
// resets through Fresh() in the loop below.
class RegelungTest : public RegelungFixture {};

// One row of the table: the inputs laid on top of a running session and everything a single
// Cycle() must produce.
struct Fall {
    const char* name;
    std::function<void()> setup;  // applied on top of RunningSession()
    Commands commands;
    int32_t result;
    double avl;                    // expected available power, W (NaN: not checked)
    Commands events;               // messages expected in "Event.log"
    std::function<void()> check;   // further expectations, may be empty
};

// NaN marks an unchecked power because NaN compares unequal even to itself; the loop therefore
// tests it with std::isnan rather than ==.
const double kAny = std::nan("");

// avlLeistung = actLeistung - Netz.Leistung + battery share - 100 W reserve; 230 V on one phase.
TEST_F(RegelungTest, OneRunDecidesTheRelease) {
    // Captured so the emergency row can check that newtime still holds what RunningSession() set,
    // two seconds before this moment.
    const int32_t start = now;
    const Fall faelle[] = {
        {"1380 W is 6 A: surplus release", [] { Netz.Leistung = -1480; },
         {"freigeben 6000", "Anzeige 1380"}, 0, 1380, {},
         [] {
             EXPECT_EQ(RegelCounter, 0);
             EXPECT_EQ(Session.status, 2);
             // 118 s is the 120 s start wait less the 2 s of this one surplus run.
             EXPECT_EQ(Session.NetzTimerKeinBezug, 118);  // s
         }},
        {"1379.9 W is 5995 mA: no surplus, grid assistance not yet earned: a lack that has just "
         "begun holds 6 A",
         [] { Netz.Leistung = -1479.9; }, {"freigeben 6000", "Anzeige 1380"}, 0, 1379.9, {},
         [] {
             EXPECT_EQ(RegelCounter, 0);
             EXPECT_EQ(Session.NetzTimerBezug, 0);
             // Still 120 because a run without surplus does not count the wait down.
             EXPECT_EQ(Session.NetzTimerKeinBezug, 120);
         }},
        {"1379.9 W with grid assistance earned: 6 A from the grid",
         [] {
             Netz.Leistung = -1479.9;
             // A wait of zero means assistance is already earned, so the run spends 2 s of the
             // budget.
             Session.NetzTimerKeinBezug = 0;
         },
         {"freigeben 6000", "Anzeige 1380"}, 0, 1379.9, {},
         [] { EXPECT_EQ(Session.NetzTimerBezug, 2); }},
        {"grid assistance needs an enabled station",
         [] {
             Netz.Leistung = -1479.9;
             Session.NetzTimerKeinBezug = 0;
             // Even with assistance earned, a disabled station gets the disable and the sun prompt
             // instead of a 6 A release.
             WallboxV.entsperrt = false;
         },
         {"disable", "Anzeige Sonne?"}, 0, kAny, {}, {}},
        {"grid assistance needs 6 A with maxBezug added",
         [] {
             // With no charging power, avl = 0 - 5000 - 100 = -5100 W.
             Netz.Leistung = 5000;  // drawing; even 200 W more leave no 6 A
             Session.NetzTimerKeinBezug = 0;
         },
         {"freigeben 6000", "Anzeige 1380"}, 0, -5100, {},  // no assistance: the lack holds
         [] { EXPECT_EQ(Session.NetzTimerBezug, 0); }},
        {"feed-in of initBilanz enables a disabled station",
         [] {
             // avl = 0 + 3400 - 100 = 3300 W; 3300 / 230 = 14.347 A gives 14347 mA, and 14347 mA
             // at 230 V shows as 3299 W.
             Netz.Leistung = -3400;
             WallboxV.entsperrt = false;
         },
         {"enable", "freigeben 14347", "Anzeige 3299"}, 0, 3300, {},
         [] { EXPECT_FALSE(WallboxV.entsperrt); }},  // left to the station's next report
        {"feed-in just below initBilanz does not enable",
         [] {
             Netz.Leistung = -3399.9;
             WallboxV.entsperrt = false;
         },
         {"freigeben 14343", "Anzeige 3298"}, 0, 3299.9, {}, {}},
        {"the slider limits the surplus release",
         [] {
             Netz.Leistung = -5100;
             // 2300 W at 230 V is 10 A, below the 14 A the surplus would allow.
             SliderValue = 2300;
         },
         {"freigeben 10000", "Anzeige 2300"}, 0, 5000, {}, {}},
        {"maxLadeStrom caps the surplus release",
         [] {
             Netz.Leistung = -5100;
             // 8000 mA at 230 V shows as 1840 W.
             Regelung.maxLadeStrom = 8000;
         },
         {"freigeben 8000", "Anzeige 1840"}, 0, 5000, {}, {}},
        {"a failed surplus release ends the run with -10",
         [this] {
             // The hook answers -8 to every command that starts with "freigeben", so the run stops
             // before it sends the display command.
             answers["freigeben"] = -8;
             Netz.Leistung = -1480;
             WallboxV.EnergieSession = 500;
         },
         {"freigeben 6000"}, -10, 1380, {},
         [] {
             // The station status takes the failed answer, while the run itself returns -10.
             EXPECT_EQ(WallboxV.Status, -8);
             EXPECT_EQ(RegelCounter, 31);
             EXPECT_EQ(Session.Sessiondauer, 0);  // not updated in this run
             EXPECT_EQ(Session.geladeneW, 0);
         }},
        {"direct mode on two phases: 231 V + 229 V and the 16 A cap",
         [] {
             Regelung.nurSonne = false;
             WallboxV.entsperrt = false;
             // Both phases carry current, so 231 V + 229 V sum to 460 V.
             WallboxV.Strom1 = WallboxV.Strom2 = 8000;
             WallboxV.Spannung1 = 231;
             WallboxV.Spannung2 = 229;
             WallboxV.Spannung3 = 230;  // no current on phase 3: not counted
             WallboxV.actLeistung = 3680;
             // avl = 3680 - 3780 - 100 = -200 W, yet direct mode releases regardless.
             Netz.Leistung = 3780;
         },
         {"enable", "freigeben 16000", "Anzeige 3680"}, 0, -200, {},
         [] {
             EXPECT_EQ(Session.Summenspannung, 460);
             EXPECT_TRUE(WallboxV.entsperrt);
             EXPECT_EQ(Session.NetzTimerKeinBezug, 0);
             EXPECT_EQ(RegelCounter, 0);
         }},
        {"direct mode on three phases: 32 A, no cap",
         [] {
             Regelung.nurSonne = false;
             WallboxV.Strom1 = WallboxV.Strom2 = WallboxV.Strom3 = 16000;
             // Three live phases at 230 V sum to 690 V.
             WallboxV.Spannung1 = WallboxV.Spannung2 = WallboxV.Spannung3 = 230;
             WallboxV.actLeistung = 11040;
         },
         {"freigeben 32000", "Anzeige 11040"}, 0, kAny, {},
         [] { EXPECT_EQ(Session.Summenspannung, 690); }},
        {"a finished session counts 230 V whatever the phases carry",
         [] {
             Regelung.nurSonne = false;
             Session.status = 5;
             // Status 5 with an end time makes this run start a new session, hence "Start" and the
             // connection event.
             Session.Endzeit = 1;
             WallboxV.Strom1 = WallboxV.Strom2 = WallboxV.Strom3 = 16000;
             WallboxV.Spannung1 = WallboxV.Spannung2 = WallboxV.Spannung3 = 230;
         },
         {"Start", "freigeben 16000", "Anzeige 0"}, 0, kAny, {"Fahrzeug verbunden"},
         [] { EXPECT_EQ(Session.Summenspannung, 230); }},
        {"direct mode with the slider still at 0 releases 0 mA",
         [] {
             Regelung.nurSonne = false;
             SliderValue = 0;
         },
         {"freigeben 0", "Anzeige 0"}, 0, kAny, {}, {}},
        {"live phases reporting 0 V fall back to 230 V",
         [] {
             WallboxV.Strom1 = 8000;
             WallboxV.Spannung1 = 0;
             Netz.Leistung = -1480;
         },
         {"freigeben 6000", "Anzeige 1380"}, 0, 1380, {},
         [] { EXPECT_EQ(Session.Summenspannung, 230); }},
        {"emergency power disables an enabled station and stops the run",
         [] {
             Solar.Notstrom = 1;
             Netz.Leistung = -5000;
             // Preset so the check shows that the run leaves avlLeistung alone: it stays 77
             // instead of 5000 - 100 = 4900 W.
             Regelung.avlLeistung = 77;
         },
         {"Anzeige Notstrom!", "disable"}, -1, 77, {"Notstrombetrieb erkannt"},
         [start] {
             EXPECT_EQ(Session.newtime, start - 2);  // no accounting in this run
             // The disable command goes out, but the flag is left for the station's next report.
             EXPECT_TRUE(WallboxV.entsperrt);
         }},
        {"emergency power with a disabled station only shows it",
         [] {
             Solar.Notstrom = 1;
             WallboxV.entsperrt = false;
         },
         {"Anzeige Notstrom!"}, -1, kAny, {}, {}},
        {"battery first: a charging battery at or below the threshold keeps its power",
         [] { Speicher.Leistung = 2000; }, {"freigeben 6000", "Anzeige 1380"}, 0, -100, {}, {}},
        {"battery first: above the threshold its charging power is offered",
         [] {
             Speicher.Leistung = 2000;
             // SOC 50 is above a threshold of 40, so the 2000 W charge counts: avl = 2000 - 100 =
             // 1900 W, 8260 mA, shown as 1899 W.
             Regelung.speicherMinimum = 40;
         },
         {"freigeben 8260", "Anzeige 1899"}, 0, 1900, {}, {}},
        {"car from battery: discharge up to maxSpeicherEntladung at the threshold",
         [] {
             Speicher.Leistung = -500;
             Solar.BatterySOC = 40;
             Regelung.speicherFirst = false;
             Regelung.speicher2Car = true;
             Regelung.speicherMinimum = 40;
             // At SOC 40 the discharge may grow from 500 to 3000 W, so 2500 W count: avl = 2400 W,
             // 10434 mA, shown as 2399 W.
             Regelung.maxSpeicherEntladung = 3000;
         },
         {"freigeben 10434", "Anzeige 2399"}, 0, 2400, {}, {}},
        {"car from battery: below the threshold the discharge counts against the car",
         [] {
             Speicher.Leistung = -500;
             // One point below the threshold the 500 W discharge is subtracted: avl = -500 - 100 =
             // -600 W.
             Solar.BatterySOC = 39;
             Regelung.speicher2Car = true;
             Regelung.speicherMinimum = 40;
             Regelung.maxSpeicherEntladung = 3000;
         },
         {"freigeben 6000", "Anzeige 1380"}, 0, -600, {}, {}},
        {"both battery rules apply: car from battery wins",
         [] {
             Speicher.Leistung = 1000;
             Solar.BatterySOC = 40;
             Regelung.speicher2Car = true;
             Regelung.speicherMinimum = 40;
             // The 1000 W charge and the 3000 W allowed discharge both count: 4000 - 100 = 3900 W,
             // which gives 16956 mA.
             Regelung.maxSpeicherEntladung = 3000;
         },
         {"freigeben 16956", "Anzeige 3899"}, 0, 3900, {}, {}},
        {"no vehicle: the display shows whole amperes of surplus",
         [] {
             WallboxV.AutoVerbunden = false;
             WallboxV.entsperrt = false;
             // A default SessionAnlage clears the running session, so the run sends neither a
             // release nor a start.
             Session = SessionAnlage();
             Netz.Leistung = -1600;  // 1500 W = 6.5 A, shown as 6 A
         },
         {"Anzeige 1380"}, 0, 1500, {}, {}},
        {"no vehicle and less than 6 A: the display asks for sun",
         [] {
             WallboxV.AutoVerbunden = false;
             WallboxV.entsperrt = false;
             Session = SessionAnlage();
             Netz.Leistung = -1479.9;
         },
         {"Anzeige Sonne?"}, 0, kAny, {}, {}},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Fresh();
        RunningSession();
        // RunningSession() set newMono to now and Cycle() does not move the clock, so without this
        // the run would see no elapsed interval to account.
        Session.newMono = int64_t{now - 2} * 1000;  // this run comes 2 s after the last
        fall.setup();
        EXPECT_EQ(Cycle(), fall.result);
        EXPECT_EQ(Take(), fall.commands);
        if (!std::isnan(fall.avl)) {
            EXPECT_DOUBLE_EQ(Regelung.avlLeistung, fall.avl);
        }
        // The log is compared whole, so a row with no events expects no message at all.
        EXPECT_EQ(Messages("Event.log"), fall.events);
        // The check is optional; calling an empty std::function would throw
        // std::bad_function_call.
        if (fall.check) fall.check();
    }
}

// Dauertext is static, so no fixture is needed. Days and hours appear only from their first whole
// unit on, minutes are not padded and seconds always take two digits.
TEST(DauertextTest, Examples) {
    const struct {
        int32_t sekunden;
        const char* text;
    } faelle[] = {
        {75, "1M:15"},         {3725, "1H:2M:05"},        {90061, "1T:1H:1M:01"},
        {86405, "1T:0H:0M:05"}, {0, "0M:00"},             {9, "0M:09"},
        {10, "0M:10"},          {3600, "1H:0M:00"},        {86399, "23H:59M:59"},
        {86400, "1T:0H:0M:00"}, {2147483647, "24855T:3H:14M:07"},
    };
    // The last row is INT32_MAX: 24855 days of 86400 s leave 11647 s, that is 3 h, 14 min and 7 s.
    for (const auto& fall : faelle)
        EXPECT_EQ(cRegelung::Dauertext(fall.sekunden), fall.text) << fall.sekunden;
}
}  // namespace
