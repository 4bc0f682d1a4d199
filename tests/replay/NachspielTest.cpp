// The replay through the real control on made-up months: the battery estimate, the checks that
// hold on every replay, and what the variants change.
#include "Aufzeichnung.h"
#include "Clock.h"
#include "Nachspiel.h"
#include "Probejahr.h"
#include "TestSupport.h"
#include <cmath>
#include <cstdlib>

namespace {
class NachspielTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    // A made-up stretch of the year, read back as the replay reads it.
    Aufzeichnung Monate(const Probejahr& p) {
        SchreibeProbejahr(dir, p);
        Aufzeichnung a;
        std::string fehler;
        EXPECT_TRUE(LeseAufzeichnung(dir, a, fehler)) << fehler;
        return a;
    }
    Ergebnis Spielen(const Aufzeichnung& a, const Variante& v) {
        Ergebnis e;
        std::string fehler;
        EXPECT_TRUE(Nachspielen(a, v, SpeicherFuer(v, SchaetzeSpeicher(a.minuten)), e, fehler))
            << v.name << ": " << fehler;
        return e;
    }
    static Probejahr Fruehling() {
        Probejahr p;
        p.beginn = 1775000000;  // 1 April 2026
        p.minuten = 30 * 1440;
        p.sitzungen = 25;
        return p;
    }
};

// The estimate finds the battery's size from the swings between full and empty; of a battery
// too big to run empty in these weeks it knows a floor, no more than it is, and assumes more. The most power seen, charging or discharging, stands for its power both ways (the
// house never asks it for as much as the sun gives it).
TEST_F(NachspielTest, BatteryEstimateFindsCapacityAndPower) {
    struct Fall {
        double kwh, kw;
        bool swing;
    } faelle[] = {{3, 2, true}, {5, 2.5, true}, {15, 4.5, false}};
    for (const Fall& f : faelle) {
        Probejahr p = Fruehling();
        p.speicherKWh = f.kwh;
        p.speicherKW = f.kw;
        const Speicherdaten s = SchaetzeSpeicher(Monate(p).minuten);
        const double wh = f.kwh * 1000;
        EXPECT_EQ(s.vollLeerGesehen, f.swing) << f.kwh;
        if (f.swing) EXPECT_NEAR(s.kapazitaetWh, wh, wh * 0.05) << f.kwh;
        else EXPECT_TRUE(s.mindestensWh <= wh && s.kapazitaetWh >= s.mindestensWh) << s.mindestensWh;
        EXPECT_NEAR(s.ladenW, f.kw * 1000, 1) << f.kwh;
        EXPECT_NEAR(s.entladenW, f.kw * 1000, 1) << f.kwh;
        EXPECT_GE(s.startWh, 0);
        EXPECT_LE(s.startWh, s.kapazitaetWh);
    }
}

// Records without battery power: no battery, and a replay books nothing to or from one.
TEST_F(NachspielTest, NoBatteryWithoutBatteryPower) {
    Probejahr p = Fruehling();
    p.speicherKWh = 0;
    const Aufzeichnung a = Monate(p);
    EXPECT_EQ(SchaetzeSpeicher(a.minuten).kapazitaetWh, 0);
    const Ergebnis e = Spielen(a, Variante{"Wie eingestellt", {}});
    EXPECT_GT(e.gesamt.autoWh, 10000);
    EXPECT_EQ(e.gesamt.speicherWh, 0);
}

// The sources add up to the car's energy in every month, the sun gives the car no more than was
// spare, and every replayed session is counted; for the settings as recorded the replay lands
// near the recording.
TEST_F(NachspielTest, AsRecordedComesCloseAndAddsUp) {
    Probejahr p = Fruehling();
    p.minuten = 61 * 1440;
    p.sitzungen = 50;
    const Aufzeichnung a = Monate(p);
    const Ergebnis e = Spielen(a, Variante{"Wie eingestellt", {}});
    const Ergebnis r = Aufgezeichnet(a);
    ASSERT_GE(e.monate.size(), 2u);
    for (const auto& [monat, b] : e.monate) {
        EXPECT_NEAR(b.sonneWh + b.speicherWh + b.netzAutoWh, b.autoWh, 1e-6 * b.autoWh + 1e-6)
            << monat;
        EXPECT_LE(b.sonneWh, b.ueberschussWh + 1e-6) << monat;
    }
    EXPECT_EQ(e.gesamt.sitzungen, 50);
    EXPECT_EQ(r.gesamt.sitzungen, 50);
    EXPECT_NEAR(e.gesamt.autoWh, r.gesamt.autoWh, 0.1 * r.gesamt.autoWh);
    EXPECT_GT(e.gesamt.Solaranteil(), 95);
    EXPECT_GT(e.gesamt.freigaben, 0);
}

// Each variant changes what it should, against the settings as recorded.
TEST_F(NachspielTest, VariantsChangeWhatTheyShould) {
    const Aufzeichnung a = Monate(Fruehling());
    const Bilanz basis = Spielen(a, Variante{"Wie eingestellt", {}}).gesamt;
    // Direct charging: the car takes far more, much of it from the grid.
    const Bilanz direkt = Spielen(a, Variante{"Direkt", {{"NurSonne", "0"}}}).gesamt;
    EXPECT_GT(direkt.autoWh, 1.2 * basis.autoWh);
    EXPECT_GT(direkt.netzAutoWh, basis.netzAutoWh + 10000);
    EXPECT_LT(direkt.Solaranteil(), basis.Solaranteil() - 10);
    // The battery may give the car 3 kW: the car draws from it.
    const Bilanz ausSpeicher = Spielen(a, Variante{"Aus Speicher",
        {{"Fahrzeug_aus_Speicher", "1"}, {"Speicher_Minimum", "20"},
         {"max_Speicher_Entladung", "3000"}}}).gesamt;
    EXPECT_GT(ausSpeicher.speicherWh, basis.speicherWh + 1000);
    // Without a battery nothing comes from one.
    const Bilanz ohne = Spielen(a, Variante{"Ohne", {{"Speicher_kWh", "0"}}}).gesamt;
    EXPECT_EQ(ohne.speicherWh, 0);
    EXPECT_GT(ohne.einspeisungWh, basis.einspeisungWh);
    // A start surplus the sun never gives: the station is never enabled.
    const Bilanz nie = Spielen(a, Variante{"Nie", {{"Startüberschuss", "50000"}}}).gesamt;
    EXPECT_EQ(nie.freigaben, 0);
    EXPECT_EQ(nie.autoWh, 0);
    EXPECT_EQ(nie.zuWenig, nie.sitzungen);
    EXPECT_GT(nie.sitzungen, 0);
}

// A replay leaves the control as it found it: the clocks run on and a second replay gives the
// same figures.
TEST_F(NachspielTest, SameFiguresTwice) {
    Probejahr p = Fruehling();
    p.minuten = 7 * 1440;
    p.sitzungen = 5;
    const Aufzeichnung a = Monate(p);
    const Bilanz erste = Spielen(a, Variante{"A", {}}).gesamt;
    const Bilanz zweite = Spielen(a, Variante{"A", {}}).gesamt;
    EXPECT_EQ(erste.autoWh, zweite.autoWh);
    EXPECT_EQ(erste.freigaben, zweite.freigaben);
    EXPECT_EQ(erste.bezugWh, zweite.bezugWh);
    EXPECT_GT(std::abs(Clock::Now() - p.beginn), 86400 * 100);  // the wall clock again
}
}  // namespace
