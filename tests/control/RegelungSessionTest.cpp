// Control runs over time: the session with its summary, the eco balance, the grid-assist
// budget, the charge timer and the last run at exit.
#include "RegelungFixture.h"
#include <cmath>

#include <wx/testing.h>

namespace {
// Reports an unmet or unexpected dialog as a test failure instead of an assertion box.
class GTestModalHook : public wxTestingModalHook {
public:
    GTestModalHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func) {}

protected:
    void ReportFailure(const wxString& message) override {
        ADD_FAILURE() << message.ToStdString(wxConvUTF8);
    }

    // An unexpected box is cancelled rather than shown, so a failing test never hangs on it.
    int Enter(wxDialog* dialog) override {
        const int answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
};

class RegelungSessionTest : public RegelungFixture {
protected:
    // Runs cycles every 2 s for the given number of seconds with the inputs as they stand.
    void RunFor(int32_t seconds) {
        for (int32_t t = 0; t < seconds; t += 2) {
            now += 2;
            Cycle();
        }
    }

    // The vehicle leaves: the station reports no plug and no power.
    void Disconnect() {
        WallboxV.AutoVerbunden = false;
        WallboxV.actLeistung = 0;
        Netz.Leistung = -4000;
    }
};

TEST_F(RegelungSessionTest, SessionStartsChargesAndEndsWithItsSummary) {
    Regelung.nurSonne = true;
    SliderValue = 3680;  // 16 A on one phase
    Netz.Leistung = -4000;
    WallboxV.AutoVerbunden = true;
    const int32_t start = now;

    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(Take(), (Commands{"Start", "enable", "freigeben 16000", "Anzeige 3680"}));
    EXPECT_EQ(Session.Startzeit, start);
    EXPECT_EQ(Session.status, 2);
    EXPECT_EQ(Messages("Event.log"), Commands{"Fahrzeug verbunden"});
    EXPECT_EQ(Messages("Session.log"), Commands{"Session gestartet"});

    // Charging without any grid draw for 3725 s; the station counts 3800 Wh.
    WallboxV.entsperrt = true;
    WallboxV.actLeistung = 3680;
    Netz.Leistung = -320;
    WallboxV.EnergieSession = 3800;
    RunFor(3724);
    EXPECT_EQ(Session.Sessiondauer, 3724);
    Take();

    now += 1;
    Disconnect();
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(Take(), (Commands{"disable", "Anzeige 3680"}));
    EXPECT_FALSE(WallboxV.entsperrt);
    EXPECT_EQ(Session.status, 5);
    EXPECT_EQ(Session.Endzeit, start + 3725);
    EXPECT_EQ(Messages("Event.log"), (Commands{"Fahrzeug verbunden", "Session beendet"}));
    EXPECT_EQ(Messages("Session.log"),
              (Commands{"Session gestartet",
                        "Session beendet Dauer: 1H:2M:05 Energie: 3800 Wh Netzbezug: 0 Wh "
                        "\xC3\x96kobilanz: 100 %"}));

    // Later runs without a vehicle neither end the session again nor log anything.
    RunFor(10);
    EXPECT_EQ(Session.Sessiondauer, 3725);
    EXPECT_EQ(ReadFileLines("Event.log").size(), 2u);
    EXPECT_EQ(ReadFileLines("Session.log").size(), 2u);
}

TEST_F(RegelungSessionTest, ReconnectingAfterAnEndedSessionStartsAFreshOne) {
    RunningSession();
    Session.status = 5;
    Session.Endzeit = now - 100;
    Session.Ladungcount = 1000;
    Session.Bezugcount = 500;
    Session.geladeneW = 3800;
    Auto.Zuladung = 40;
    Netz.Leistung = -1480;

    now += 2;
    Cycle();
    EXPECT_EQ(Take().front(), "Start");
    EXPECT_EQ(Session.Startzeit, now);
    EXPECT_EQ(Session.Endzeit, 0);
    EXPECT_EQ(Session.Ladungcount, 0);
    EXPECT_EQ(Session.Bezugcount, 0);
    EXPECT_EQ(Session.geladeneW, 0);
    EXPECT_EQ(Auto.Zuladung, 0);
    EXPECT_EQ(Messages("Session.log"), Commands{"Session gestartet"});
}

// A session that never draws power reports nothing from the grid, whatever the last one did.
TEST_F(RegelungSessionTest, ASessionWithoutChargeDoesNotInheritTheLastBalance) {
    RunningSession();
    Session.status = 5;
    Session.Endzeit = now - 100;
    Session.Oekobilaz = 75;
    WallboxV.EnergieSession = 0;
    Netz.Leistung = 300;
    Cycle();
    RunFor(60);
    Disconnect();
    now += 2;
    Cycle();
    EXPECT_EQ(Messages("Session.log").back(),
              "Session beendet Dauer: 1M:02 Energie: 0 Wh Netzbezug: 0 Wh \xC3\x96kobilanz: 100 %");
}

// Direct mode charges whatever the grid does; the grid share is the smaller of grid and car.
TEST_F(RegelungSessionTest, EcoBalanceOfASessionAndItsSummary) {
    const struct {
        const char* name;
        double netz;
        double auto_;
        float oeko;
        const char* ende;
    } faelle[] = {
        {"no grid draw", -500, 4000, 100, "Netzbezug: 0 Wh \xC3\x96kobilanz: 100 %"},
        {"grid draw above the car's power", 5000, 3680, 0,
         "Netzbezug: 2000 Wh \xC3\x96kobilanz: 0 %"},
        {"grid draw equal to the car's power", 4000, 4000, 0,
         "Netzbezug: 2000 Wh \xC3\x96kobilanz: 0 %"},
        {"a quarter from the grid", 1000, 4000, 75,
         "Netzbezug: 500 Wh \xC3\x96kobilanz: 75 %"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        Fresh();
        Regelung.nurSonne = false;
        SliderValue = 22080;
        WallboxV.AutoVerbunden = true;
        WallboxV.actLeistung = fall.auto_;
        Netz.Leistung = fall.netz;
        WallboxV.EnergieSession = 2000;
        Cycle();  // the session starts; no interval to count yet
        RunFor(1800);
        EXPECT_FLOAT_EQ(Session.Ladungcount, fall.auto_ * 1800);
        EXPECT_FLOAT_EQ(Session.Oekobilaz, fall.oeko);

        Disconnect();
        now += 2;
        Cycle();
        const Commands sessions = Messages("Session.log");
        ASSERT_EQ(sessions.size(), 2u);
        EXPECT_EQ(sessions[1], std::string("Session beendet Dauer: 30M:02 Energie: 2000 Wh ") +
                                   fall.ende);
    }
}

TEST_F(RegelungSessionTest, AClockSetBackDoesNotCountNegativeGridEnergy) {
    RunningSession();
    Regelung.nurSonne = false;
    WallboxV.actLeistung = 4000;
    Netz.Leistung = 1000;
    Session.newtime = now - 2;
    Session.newMono = int64_t{now - 2} * 1000;
    Cycle();
    EXPECT_FLOAT_EQ(Session.Ladungcount, 8000);
    EXPECT_FLOAT_EQ(Session.Bezugcount, 2000);
    now -= 3600;
    Cycle();
    EXPECT_FLOAT_EQ(Session.Ladungcount, 8000);
    EXPECT_FLOAT_EQ(Session.Bezugcount, 2000);
    EXPECT_FLOAT_EQ(Session.Oekobilaz, 75);
}

// Cycles are not always 2 s apart (the timer drifts across second boundaries) and a KEBA P30
// reports its power in mW, so the energy steps are not whole numbers. When the grid supplies
// the whole charge, the grid share and the charged energy grow by the very same steps and the
// eco balance is exactly 0, on every processor the program is built for.
TEST_F(RegelungSessionTest, AllFromTheGridGivesAnEcoBalanceOfExactlyZero) {
    RunningSession();
    Regelung.nurSonne = false;
    WallboxV.actLeistung = 3640.901;
    Netz.Leistung = 5000;
    for (int cycle = 0; cycle < 300; ++cycle) {
        now += cycle % 2 == 0 ? 3 : 1;
        Cycle();
    }
    EXPECT_GT(Session.Ladungcount, 1e6f);
    EXPECT_EQ(Session.Bezugcount, Session.Ladungcount);
    EXPECT_EQ(Session.Oekobilaz, 0.0f);
    EXPECT_FALSE(std::signbit(Session.Oekobilaz));
}

// Grid assistance is earned by 60 runs with 6 A of surplus and lasts 30 minutes = 900 runs.
TEST_F(RegelungSessionTest, GridAssistanceBudget) {
    RunningSession();
    const auto surplus = [] { Netz.Leistung = -2000; };    // 1900 W: 8260 mA
    const auto little = [] { Netz.Leistung = -1479.9; };  // 5995 mA
    const Commands released = {"freigeben 8260", "Anzeige 1899"};
    const Commands assisted = {"freigeben 6000", "Anzeige 1380"};
    const Commands disabled = {"disable", "Anzeige Sonne?"};

    surplus();
    for (int run = 0; run < 59; ++run) {
        now += 2;
        Cycle();
        ASSERT_EQ(Take(), released) << run;
    }
    EXPECT_EQ(Session.NetzTimerKeinBezug, 2);  // s of the 120 s start wait
    little();
    now += 2;
    Cycle();
    // One surplus run short of assistance: a lack that has just begun holds 6 A without
    // spending the assistance budget.
    EXPECT_EQ(Take(), assisted);
    EXPECT_EQ(Session.NetzTimerBezug, 0);

    surplus();
    now += 2;
    Cycle();
    Take();
    EXPECT_EQ(Session.NetzTimerKeinBezug, 0);

    little();
    for (int run = 0; run < 900; ++run) {
        now += 2;
        Cycle();
        ASSERT_EQ(Take(), assisted) << run;
    }
    EXPECT_EQ(Session.NetzTimerBezug, 1800);
    now += 2;
    Cycle();
    EXPECT_EQ(Take(), disabled) << "budget used up";

    // The station reports itself disabled: surplus below initBilanz does not enable it, but
    // it ends the stretch, and an enabled station may be assisted again.
    WallboxV.entsperrt = false;
    surplus();
    now += 2;
    Cycle();
    EXPECT_EQ(Take(), released);
    EXPECT_EQ(Session.NetzTimerBezug, 0);
    Netz.Leistung = -3500;
    now += 2;
    Cycle();
    EXPECT_NE(Take().front(), "enable") << "4 s after the disable";
    now += 26;
    Cycle();
    EXPECT_EQ(Take().front(), "enable") << "30 s after the disable";
    WallboxV.entsperrt = true;
    little();
    now += 2;
    Cycle();
    EXPECT_EQ(Take(), assisted);
    EXPECT_EQ(Session.NetzTimerBezug, 2);
}

TEST_F(RegelungSessionTest, DirectModeEarnsGridAssistanceAtOnce) {
    RunningSession();
    Regelung.nurSonne = false;
    Cycle();
    EXPECT_EQ(Session.NetzTimerKeinBezug, 0);
    Take();
    Regelung.nurSonne = true;
    Netz.Leistung = -1479.9;
    now += 2;
    Cycle();
    EXPECT_EQ(Take(), (Commands{"freigeben 6000", "Anzeige 1380"}));
}

// Target 80 %, start 20 %, nothing charged yet, 10 h from empty to full: 6 h = 21600 s needed.
TEST_F(RegelungSessionTest, ChargeTimerSwitchesToFullPowerInTime) {
    RunningSession();
    Netz.Leistung = -1480;  // 6 A of surplus
    Auto.Daten.maxLadedauer = 10;
    Session.ZielProzent = 80;
    Session.Vorladung = 20;
    Session.TimerStarted = true;
    const int32_t ziel = now + 30000;
    Session.TimerTarget = wxDateTime(static_cast<time_t>(ziel));

    const struct {
        int32_t vorZiel;  // seconds before the target
        int32_t zuladung;
        bool nurSonne;
        bool timerAn;
        const char* freigabe;
    } schritte[] = {
        {21601, 0, true, true, "freigeben 6000"},
        {21600, 0, false, true, "freigeben 16000"},
        {10000, 59, true, true, "freigeben 6000"},  // 1 % left needs only 360 s
        {361, 59, true, true, "freigeben 6000"},
        {360, 59, false, true, "freigeben 16000"},
        {358, 60, true, false, "freigeben 6000"},  // target level reached
        {-100, 0, true, false, "freigeben 6000"},    // the timer stays off
    };
    for (const auto& schritt : schritte) {
        SCOPED_TRACE(schritt.vorZiel);
        now = ziel - schritt.vorZiel;
        Auto.Zuladung = schritt.zuladung;
        Cycle();
        EXPECT_EQ(Regelung.nurSonne, schritt.nurSonne);
        EXPECT_EQ(Session.TimerStarted, schritt.timerAn);
        const Commands commands = Take();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front(), schritt.freigabe);
    }
}

// The control shows no box itself (an unexpected one would fail the hook): it leaves the warning
// for the window, which shows it once the cycle is over.
TEST_F(RegelungSessionTest, ChargeTimerWithoutVehicleWarnsOnceAndSwitchesOff) {
    RunningSession();
    Netz.Leistung = -1480;
    Session.TimerStarted = true;
    Session.ZielProzent = 80;
    GTestModalHook noBox(__FILE__, __LINE__, "");
    EXPECT_EQ(Cycle(), 0);
    EXPECT_EQ(Regelung.HinweisAbholen().ToStdString(wxConvUTF8),
              "Keine maximale Ladedauer eingetragen!\nOder kein Fahrzeug gew\xC3\xA4hlt!");
    EXPECT_TRUE(Regelung.HinweisAbholen().empty());  // handed over once
    EXPECT_FALSE(Session.TimerStarted);
    EXPECT_EQ(Take(), (Commands{"freigeben 6000", "Anzeige 1380"}));

    now += 2;
    Cycle();
    EXPECT_TRUE(Regelung.HinweisAbholen().empty());
    EXPECT_EQ(Take(), (Commands{"freigeben 6000", "Anzeige 1380"}));
    noBox.CheckUnmetExpectations();
}

// The window's shut-down has had the station's last word; the last run only closes the session,
// also one that is open while the house runs on emergency power.
TEST_F(RegelungSessionTest, LastRunAtExitClosesTheSessionOnceAndSendsNothing) {
    for (int32_t notstrom : {0, 1}) {
        SCOPED_TRACE(notstrom);
        Fresh();
        RunningSession();
        WallboxV.actLeistung = 3680;
        Netz.Leistung = -500;
        WallboxV.EnergieSession = 1234;
        Cycle();
        Solar.Notstrom = notstrom;
        now += 2;
        Cycle();
        Take();
        now += 58;

        Regelung.LetzterLauf();
        EXPECT_FALSE(WallboxV.AutoVerbunden);
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(Messages("Event.log").back(), "Session beendet");
        EXPECT_EQ(Messages("Session.log"),
                  Commands{"Session beendet Dauer: 11M:00 Energie: 1234 Wh Netzbezug: 0 Wh "
                           "\xC3\x96kobilanz: 100 %"});
        EXPECT_EQ(Session.status, 5);

        WallboxV.AutoVerbunden = true;
        Regelung.LetzterLauf();
        EXPECT_TRUE(Take().empty());
        EXPECT_EQ(Messages("Session.log").size(), 1u);
    }
}
}  // namespace
