// Between the control and the remote view: what the state says about old and missing
// readings, and a current limit set from afar as the control applies it.
#include "../control/RegelungFixture.h"
#include "ControlThread.h"
#include "RemoteBridge.h"

namespace {
class RemoteBridgeTest : public RegelungFixture {
protected:
    // Live phases at 230 V each.
    static void Phases(int n) {
        double* strom[] = {&WallboxV.Strom1, &WallboxV.Strom2, &WallboxV.Strom3};
        double* spannung[] = {&WallboxV.Spannung1, &WallboxV.Spannung2, &WallboxV.Spannung3};
        for (int i = 0; i < 3; ++i) {
            *strom[i] = i < n ? 10000 : 0;
            *spannung[i] = 230;
        }
    }
    static RemoteCommand Current(int mA) {
        RemoteCommand c;
        c.kind = RemoteCommand::Kind::Ladestrom;
        c.strom = mA;
        c.quelle = "MQTT";
        return c;
    }
    static std::string Release(const Commands& sent) {
        for (const std::string& c : sent)
            if (c.compare(0, 10, "freigeben ") == 0) return c;
        return "";
    }
};
}  // namespace

TEST_F(RemoteBridgeTest, ACurrentSetFromAfarStaysACurrentWhateverThePhases) {
    const struct {
        const char* what;
        int phasesAtSet, phasesAtRun, sent;
        bool sliderMovedAfter;
        const char* release;
        int published;  // maxCurrent in the remote view's state
    } cases[] = {
        {"set on one phase, charging on three", 1, 3, 10000, false, "freigeben 10000", 10000},
        {"set on three phases, charging on one", 3, 1, 10000, false, "freigeben 10000", 10000},
        {"above the control's maximum", 1, 3, 40000, false, "freigeben 16000", 16000},
        {"below what a car takes", 3, 3, 5999, false, "freigeben 6000", 6000},
        // The user's slider afterwards takes the limit back: 4600 W over 690 V.
        {"the slider moved afterwards", 1, 3, 10000, true, "freigeben 6666", 6666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        RunningSession();
        Regelung.nurSonne = false;
        Regelung.maxLadeStrom = 16000;
        Phases(c.phasesAtSet);
        Cycle();
        ApplyRemoteCommand(Current(c.sent));
        if (c.sliderMovedAfter) SliderValue = 4600;
        Phases(c.phasesAtRun);
        Take();
        Cycle();
        EXPECT_EQ(Release(Take()), c.release);
        Snapshot s;
        FillSnapshot(s);
        EXPECT_EQ(RemoteStateBuilder().From(s, 0).maxCurrent, c.published);
    }
}

TEST_F(RemoteBridgeTest, TheLogNamesTheValueAppliedAndWhereItCameFrom) {
    Regelung.maxLadeStrom = 16000;
    RemoteCommand mode;
    mode.nurSonne = false;
    mode.quelle = "Statusseite 192.0.2.7";
    for (const RemoteCommand& c : {Current(5999), Current(20000), mode}) ApplyRemoteCommand(c);
    EXPECT_EQ(Messages("Event.log"),
              (Commands{"Fernsteuerung über MQTT: Ladestrom 6000 mA",
                        "Fernsteuerung über MQTT: Ladestrom 16000 mA",
                        "Fernsteuerung über Statusseite 192.0.2.7: Modus direkt"}));
    EXPECT_FALSE(Regelung.nurSonne);
}

TEST_F(RemoteBridgeTest, ReadingsCountAsReadOnceTheyCameAndAsCurrentFor30Seconds) {
    // Each step: when, the cycle's read results, and what the state then says.
    const struct {
        int64_t ms;
        int32_t solar, netz, speicher, station;
        bool siteRead, siteCurrent, stationRead, stationCurrent;
        int age;
    } steps[] = {
        {0, 0, 0, 0, 0, false, false, false, false, 0},  // before the first cycle: start values
        {0, -9, -3, -3, -8, false, false, false, false, 0},  // nothing answered
        {4000, 0, 0, 0, -8, true, true, false, false, 4},
        {6000, 0, 0, 0, 0, true, true, true, true, 0},
        {20000, -3, -3, -3, 0, true, true, true, true, 14},
        {35999, -3, 0, -3, 0, true, true, true, true, 29},
        {36000, 0, 0, -3, 0, true, false, true, true, 30},  // a part of the storage failing counts
        {40000, 0, 0, 0, -8, true, true, true, true, 4},  // the station last answered at 36 s
        {70000, 0, 0, 0, -8, true, true, true, false, 34},
        {72000, -10, -10, -10, -10, true, true, true, true, 0},  // roles without a device
    };
    RemoteStateBuilder builder;
    for (const auto& s : steps) {
        SCOPED_TRACE("at " + std::to_string(s.ms) + " ms");
        Snapshot snap;
        snap.Zaehlerstand.gemessen = s.ms > 0 || s.solar != 0;
        snap.Solar.Status = s.solar;
        snap.Regelung.netzLesung = s.netz;
        snap.Regelung.speicherLesung = s.speicher;
        snap.WallboxV.Status = s.station;
        const RemoteState r = builder.From(snap, 1000000 + s.ms);
        EXPECT_EQ(r.siteRead, s.siteRead);
        EXPECT_EQ(r.siteCurrent, s.siteCurrent);
        EXPECT_EQ(r.stationRead, s.stationRead);
        EXPECT_EQ(r.stationCurrent, s.stationCurrent);
        EXPECT_EQ(r.readingsAge, s.age);
    }
}

TEST_F(RemoteBridgeTest, SessionFiguresComeFromTheCountersThatOnlyGrow) {
    Snapshot s;
    s.Zaehlerstand.gemessen = true;
    s.Zaehlerstand.sessionEnergie = 3682.9;
    s.Zaehlerstand.sessionNetz = 340.7;
    s.Zaehlerstand.wallbox = 1234567.8;
    s.Zaehlerstand.netzBezug = 99.9;
    s.Session.geladeneW = 0;  // a control that has just restarted counts from 0
    s.Session.Oekobilaz = 100;
    RemoteState r = RemoteStateBuilder().From(s, 0);
    EXPECT_EQ(r.sessionEnergy, 3682);
    EXPECT_EQ(r.sessionGridEnergy, 340);
    EXPECT_EQ(r.sessionSolarPercentage, 90);
    EXPECT_EQ(r.totalEnergy, 1234567);
    EXPECT_EQ(r.gridImportEnergy, 99);
    // The grid share is never shown above the whole.
    s.Zaehlerstand.sessionNetz = 4000;
    r = RemoteStateBuilder().From(s, 0);
    EXPECT_EQ(r.sessionGridEnergy, 3682);
    EXPECT_EQ(r.sessionSolarPercentage, 0);
}

TEST_F(RemoteBridgeTest, ACounterTheBrokerHeldIsWhereTheControlsCounterGoesOn) {
    Zaehler.Reset();
    ApplyCounterFloor("site/pvEnergy", 5000);
    ApplyCounterFloor("site/pvEnergy", 100);  // never back
    ApplyCounterFloor("loadpoint/totalEnergy", 777);
    ApplyCounterFloor("site/pvPower", 9999);  // no counter
    EXPECT_DOUBLE_EQ(Zaehler.Werte().solar, 5000);
    EXPECT_DOUBLE_EQ(Zaehler.Werte().wallbox, 777);
    EXPECT_DOUBLE_EQ(Zaehler.Werte().netzBezug, 0);
    // The first cycle after it does not lose it, and the next ones add to it.
    EnergieZaehler::Messung m;
    m.anlageFrisch = true;
    m.solar = 3600;
    Zaehler.Buchen(m, 10000);
    Zaehler.Buchen(m, 12000);
    EXPECT_NEAR(Zaehler.Werte().solar, 5002, 1e-9);
    Zaehler.Reset();
}
