// A charge that goes on across a restart of the program: the state file, the verdict about the
// station's session after a start, and rows and summaries that never count energy twice.
#include "RegelungFixture.h"
#include "NumberText.h"
#include "SessionStand.h"
#include <algorithm>
#include <sstream>

namespace {
const char kKeba[] = "KEBA P30";
const char kPhoenix[] = "Phoenix Contact IEC61851-1";

class SessionFortsetzungTest : public RegelungFixture {
protected:
    void SetUp() override {
        RegelungFixture::SetUp();
        Anlage(kKeba);
    }
    void Anlage(const char* station) {
        Anlagenkonfig.S_Wallbox = station;
        Anlagenkonfig.S_WallboxIp = "127.0.0.9";
    }
    // The KEBA P30's report 100 as the first read after a start brings it.
    static void Report100(const char* id, const char* eStart) {
        WallboxV.SessionID = id;
        WallboxV.Estart = eStart;
    }
    // A car plugged in, direct mode: it takes watt while released, and the grid draws netz
    // meanwhile. The charge controller has no meter; the control counts its power as far as
    // the grid confirms it, so that station starts locked (as the start-up leaves it) and the
    // grid shows the car from the run after the release.
    void Einstecken(double watt = 11000, double netz = 0) {
        Regelung.nurSonne = false;
        SliderValue = 22080;
        autoW = watt;
        netzW = netz;
        WallboxV.AutoVerbunden = true;
        WallboxV.actLeistung = watt;
        WallboxV.entsperrt = !Phoenix();
        WallboxV.Maxcurrent = watt * 1000 / 230;
        Netz.Leistung = Phoenix() ? netz - watt : netz;
    }
    bool Phoenix() const { return Anlagenkonfig.S_Wallbox == kPhoenix; }
    // Runs every 2 s; the station's counter grows with the car's power (KEBA), while the
    // charge controller's energy is what the control integrates.
    void Laden(int32_t seconds) {
        for (int32_t t = 0; t < seconds; t += 2) {
            now += 2;
            if (Phoenix()) {
                Netz.Leistung = WallboxV.entsperrt ? netzW : netzW - autoW;
                WallboxV.Strom1 = WallboxV.entsperrt ? WallboxV.Maxcurrent : 0;
                WallboxV.Spannung1 = 230;
            }
            WallboxV.EnergieSession += WallboxV.actLeistung * 2 / 3600;
            Cycle();
        }
    }
    double autoW = 0, netzW = 0;
    void Abziehen() {
        now += 2;
        WallboxV.AutoVerbunden = false;
        WallboxV.actLeistung = 0;
        Cycle();
    }
    // The program stops as for SIGTERM: the last run closes and books the session.
    static void Beenden() { Regelung.LetzterLauf(); }
    // A new process: every record at its start value; the files stay. The station still holds
    // its counter, its session and the car.
    void Neustart(int32_t pause) {
        const WallboxAnlage station = WallboxV;
        const std::string anlage = Anlagenkonfig.S_Wallbox.ToStdString();
        ResetGlobals();
        InstallSeams();
        Anlage(anlage.c_str());
        now += pause;
        WallboxV.EnergieSession = station.EnergieSession;
        WallboxV.AutoVerbunden = station.AutoVerbunden;
        sent.clear();
    }
    // One column (Wh) of every row of "Sessions.csv": 3 the energy, 4 the grid energy.
    static std::vector<int> Zeilen(size_t column = 3) {
        std::vector<int> values;
        const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
        for (size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> fields;
            std::istringstream row(rows[i]);
            for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
            values.push_back(fields.size() > column ? std::stoi(fields[column]) : -1);
        }
        return values;
    }
    static std::vector<int> Zusammenfassungen() {
        std::vector<int> energies;
        for (const std::string& m : Messages("Session.log")) {
            const size_t at = m.find(" Energie: ");
            if (at != std::string::npos) energies.push_back(std::stoi(m.substr(at + 10)));
        }
        return energies;
    }
    static int Summe(const std::vector<int>& v) {
        int sum = 0;
        for (int e : v) sum += e;
        return sum;
    }
};
}  // namespace

// ---- The state file ------------------------------------------------------------------------

TEST(SessionStandText, ReadsBackWhatItWrote) {
    SessionStand s;
    s.offen = true;
    s.programmende = true;
    s.station = "KEBA P30";
    s.stationIp = "127.0.0.9";
    s.sessionId = "35";
    s.eStart = " 29532";
    s.startzeit = 1700000000;
    s.stand = 1700003600;
    s.geladeneW = 5861.75;
    s.ladungcount = 21102300.125;
    s.bezugcount = 1234.5;
    s.gebuchtW = 5000;
    s.gebuchtNetzW = 12;
    s.gebuchtBis = 1700003000;
    SessionStand back;
    ASSERT_TRUE(SessionStand::Lesen(s.Text(), back));
    EXPECT_EQ(back.Text(), s.Text());
    EXPECT_EQ(back.eStart, " 29532");
    EXPECT_DOUBLE_EQ(back.ladungcount, 21102300.125);
    EXPECT_TRUE(back.programmende);
}

TEST(SessionStandText, HoldsNoOpenSessionUnlessItSaysSoWithAStart) {
    const std::string whole = "offen=1\nstartzeit=1700000000\ngeladeneW=10\n";
    const struct {
        const char* name;
        std::string bytes;
        bool offen;
    } cases[] = {
        {"whole", whole, true},
        {"CR LF and a BOM", "\xEF\xBB\xBFoffen=1\r\nstartzeit=1700000000\r\n", true},
        {"closed", "offen=0\nstartzeit=1700000000\n", false},
        {"no start", "offen=1\ngeladeneW=10\n", false},
        {"negative energy", whole + "geladeneW=-5\n", false},
        {"negative booked", whole + "gebuchtW=-1\n", false},
        {"empty", "", false},
        {"garbage", "\x01\xff==\n=\noffen\n", false},
        {"unknown keys", whole + "farbe=blau\nkein gleich\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionStand s;
        EXPECT_EQ(SessionStand::Lesen(c.bytes, s), c.offen);
        EXPECT_EQ(s.offen, c.offen);
    }
}

TEST(SessionStandText, ALineBreakInAValueMakesNoSecondKey) {
    SessionStand s;
    s.offen = true;
    s.startzeit = 1700000000;
    s.sessionId = "7\ngebuchtW=999";
    SessionStand back;
    ASSERT_TRUE(SessionStand::Lesen(s.Text(), back));
    EXPECT_EQ(back.gebuchtW, 0);
}

// ---- The verdict after a start -------------------------------------------------------------

// A charge at the KEBA P30 stopped and restarted: the same session identity and "E start" go
// on; another identity, another "E start", or no car start afresh.
TEST_F(SessionFortsetzungTest, KebaSessionGoesOnOnlyWhenTheStationHoldsTheSameOne) {
    const struct {
        const char* name;
        const char* id;
        const char* eStart;
        bool verbunden;
        bool fortgesetzt;
    } cases[] = {
        {"same session", "35", " 29532", true, true},
        {"another session", "36", " 29532", true, false},
        {"another E start", "35", " 31000", true, false},
        {"car unplugged", "35", " 29532", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        std::remove(SessionStand::kDatei);
        std::remove("Sessions.csv");
        Anlage(kKeba);
        Report100("35", " 29532");
        Einstecken();
        const int32_t start = now + 2;
        Laden(600);
        Beenden();
        Neustart(30);
        Report100(c.id, c.eStart);
        WallboxV.AutoVerbunden = c.verbunden;
        if (c.verbunden) Einstecken();
        now += 2;
        Cycle();
        const Commands log = Messages("Session.log");
        EXPECT_EQ(log.back() == "Session fortgesetzt", c.fortgesetzt) << log.back();
        EXPECT_EQ(Session.Startzeit, c.fortgesetzt ? start : c.verbunden ? now : 0);
        if (c.fortgesetzt) {
            EXPECT_EQ(Take().front(), "Start");  // the stop told the station "Stop"
            EXPECT_EQ(Session.Sessiondauer, now - start);
        }
        // The stop's summary counted the session so far; nothing was added for it since.
        EXPECT_EQ(Zeilen().size(), 1u);
    }
}

// The charge controller has no session identity: a car that was connected at the stop and is
// connected again soon after is the same; one that took longer, or a car gone, is not.
TEST_F(SessionFortsetzungTest, ControllerSessionGoesOnAfterAShortAbsenceWithTheCarConnected) {
    const struct {
        int32_t pause;
        bool verbunden;
        bool fortgesetzt;
    } cases[] = {{60, true, true}, {890, true, true}, {1000, true, false}, {60, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        Fresh();
        std::remove(SessionStand::kDatei);
        Anlage(kPhoenix);
        Einstecken(7360);
        Laden(1200);
        const double vorher = Session.geladeneW;
        ASSERT_NEAR(vorher, 7360.0 * 1200 / 3600, 10);
        Beenden();
        Neustart(c.pause);
        WallboxV.AutoVerbunden = c.verbunden;
        if (c.verbunden) Einstecken(7360);
        now += 2;
        Cycle();
        EXPECT_EQ(Messages("Session.log").back() == "Session fortgesetzt", c.fortgesetzt);
        if (c.fortgesetzt) {
            EXPECT_NEAR(Session.geladeneW, vorher, 0.01);
        }
    }
}

// Until the station has answered a whole read (report 100 with it) nothing is decided: no
// session starts, nothing is logged, and the station is not commanded.
TEST_F(SessionFortsetzungTest, NothingIsDecidedBeforeTheStationHasToldItsSession) {
    Report100("35", " 29532");
    Einstecken();
    Laden(120);
    Beenden();
    Neustart(20);
    Einstecken();
    const size_t lines = Messages("Session.log").size();
    Regelung.stationLesung = -6;  // report 3 got no answer
    now += 2;
    Cycle();
    Regelung.stationLesung = 0;  // a whole read, but report 100 has not come yet
    now += 2;
    Cycle();
    EXPECT_EQ(Session.Startzeit, 0);
    EXPECT_EQ(Messages("Session.log").size(), lines);
    EXPECT_EQ(Take(), Commands{});

    Report100("35", " 29532");
    now += 2;
    Cycle();
    EXPECT_EQ(Messages("Session.log").back(), "Session fortgesetzt");
}

// ---- No energy counted twice ----------------------------------------------------------------

// A KEBA charge: 30 min, a restart, 30 min more, the car leaves. Stopped with SIGTERM the
// stop's row counts the first part and the last row the rest; killed (no last run) the one row
// counts it all. Either way the rows and the summaries add up to the station's energy.
TEST_F(SessionFortsetzungTest, RowsAndSummariesAddUpToTheStationsEnergy) {
    for (const bool sanft : {true, false}) {
        SCOPED_TRACE(sanft ? "SIGTERM" : "kill -9");
        Fresh();
        for (const char* f : {SessionStand::kDatei, "Sessions.csv"}) std::remove(f);
        Anlage(kKeba);
        Report100("35", " 29532");
        Einstecken();
        const int32_t start = now + 2;
        Laden(1800);
        if (sanft) Beenden();
        Neustart(40);
        Report100("35", " 29532");
        Einstecken();
        Laden(1800);
        Abziehen();
        const int gesamt = TruncInt(WallboxV.EnergieSession);
        ASSERT_NEAR(gesamt, 11000, 20);
        EXPECT_EQ(Zeilen(), Zusammenfassungen());
        EXPECT_EQ(Zeilen().size(), sanft ? 2u : 1u);
        EXPECT_EQ(Summe(Zeilen()), gesamt);
        const Commands log = Messages("Session.log");
        EXPECT_EQ(std::count(log.begin(), log.end(), "Session gestartet"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Session fortgesetzt"), 1);
        // The window shows the whole charge.
        EXPECT_EQ(Session.Startzeit, start);
        EXPECT_EQ(TruncInt(Session.geladeneW), gesamt);
        // The rows cover the charge once: the second starts where the first ended.
        const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
        if (sanft) {
            ASSERT_EQ(rows.size(), 3u);
            EXPECT_EQ(rows[1].substr(20, 19), rows[2].substr(0, 19));
        }
    }
}

// Killed in the middle of a charge at the charge controller, which counts nothing itself: the
// continued session starts from the last write, at most a minute old, and the grid share
// carries on; stopped with SIGTERM the sums are the same within that minute's energy.
TEST_F(SessionFortsetzungTest, KilledOrStoppedTheSumsDifferByAtMostAMinutesEnergy) {
    int summen[2] = {0, 0};
    for (const bool sanft : {true, false}) {
        SCOPED_TRACE(sanft ? "SIGTERM" : "kill -9");
        Fresh();
        for (const char* f : {SessionStand::kDatei, "Sessions.csv"}) std::remove(f);
        Anlage(kPhoenix);
        Einstecken(7360, 1000);  // a part from the grid
        Laden(1850);
        if (sanft) Beenden();
        Neustart(30);
        Einstecken(7360, 1000);
        Laden(1800);
        EXPECT_GT(Session.Bezugcount, 0);
        Abziehen();
        EXPECT_EQ(Zeilen(), Zusammenfassungen());
        summen[sanft ? 0 : 1] = Summe(Zeilen());
        EXPECT_LE(summen[sanft ? 0 : 1], TruncInt(7360.0 * 3650 / 3600) + 1);
        // 1000 of the 7360 W came from the grid, in every part of the charge.
        const std::vector<int> energie = Zeilen(3), netz = Zeilen(4);
        for (size_t i = 0; i < energie.size(); ++i)
            EXPECT_NEAR(netz[i], energie[i] * 1000.0 / 7360, 2) << "row " << i;
    }
    EXPECT_GE(summen[0], summen[1]);
    EXPECT_LE(summen[0] - summen[1], 7360 / 60 + 1);
}

// Killed, and the car left while the program was away: the next start books the saved part
// once; stopped with SIGTERM the stop has booked it already and nothing is added.
TEST_F(SessionFortsetzungTest, ASessionThatEndedWhileTheProgramWasAwayIsBookedOnce) {
    for (const bool sanft : {true, false}) {
        SCOPED_TRACE(sanft ? "SIGTERM" : "kill -9");
        Fresh();
        for (const char* f : {SessionStand::kDatei, "Sessions.csv"}) std::remove(f);
        Report100("35", " 29532");
        Einstecken();
        Laden(600);
        const int bisher = TruncInt(WallboxV.EnergieSession);
        if (sanft) Beenden();
        Neustart(300);
        Report100("35", " 29532");
        WallboxV.AutoVerbunden = false;
        for (int i = 0; i < 3; ++i) {
            now += 2;
            Cycle();
        }
        EXPECT_EQ(Zeilen().size(), 1u);
        EXPECT_NEAR(Summe(Zeilen()), bisher, 11000 / 60 + 1);
        EXPECT_LE(Summe(Zeilen()), bisher);
        // The file holds no open session any more: a further start adds nothing.
        Neustart(10);
        Report100("35", " 29532");
        now += 2;
        Cycle();
        EXPECT_EQ(Zeilen().size(), 1u);
    }
}

// While a car is connected the file is rewritten at most once a minute, and only when the
// energy moved; at the session's start it is written at once.
TEST_F(SessionFortsetzungTest, StateFileIsWrittenAtMostOnceAMinute) {
    Report100("35", " 29532");
    Einstecken();
    const auto stand = [] {
        SessionStand s;
        SessionStand::Laden(s);
        return s.stand;
    };
    now += 2;
    Cycle();
    const int32_t erster = now;
    EXPECT_EQ(stand(), erster);
    Laden(58);
    EXPECT_EQ(stand(), erster);
    Laden(2);
    EXPECT_EQ(stand(), erster + 60);
    WallboxV.actLeistung = 0;  // a full car: nothing moves, nothing is written
    Laden(120);
    EXPECT_EQ(stand(), erster + 60);
    Abziehen();
    SessionStand s;
    EXPECT_FALSE(SessionStand::Laden(s));
}
