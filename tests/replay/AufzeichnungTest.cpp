// Reading a recorded folder for the replay: missing and damaged files give a clear message or
// a note, never a crash; what the program writes reads back unchanged.
#include "Aufzeichnung.h"
#include "SessionCsv.h"
#include "TestSupport.h"
#include <cstdlib>

namespace {
const char kConfig[] =
    "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\nHauszähler=S10 E3DC\nNetzzähler=S10 E3DC\n"
    "Wallbox=KEBA P30\nWechselrichterIp=127.0.0.2\nSolarzählerIp=127.0.0.2\n"
    "HauszählerIp=127.0.0.2\nNetzzählerIp=127.0.0.2\nWallboxIp=127.0.0.3\n"
    "WallboxZaehler=Nicht vorhanden\nWallboxZaehlerIp=\nNurSonne=1\nStartüberschuss=2500\n"
    "Netz_bei_Ladung=100\nmax_Speicher_Entladung=0\nMaximaler_Bezug_Ladung=200\n"
    "TimerBezugLaden=30\nMaxLadeStrom=16000\nFailsafeTimeout=600\nFailsafeStrom=6000\n";
const char kEnergy[] =
    "13-12-2026 10:43:24 Solar: 7204 Netz: -3912 Batterie: 2995 Haus: 296 Wallbox_P: 0 Wallbox_Rel: 0\n"
    "13-12-2026 10:44:24 Solar: 7100 Netz: -1000 Batterie: 2900 Haus: 300 Wallbox_P: 2900 Wallbox_Rel: 3000\n";
const char kSessions[] =
    "Start,Ende,Dauer [s],Energie [Wh],Netzbezug [Wh],Oekobilanz [%],Fahrzeug,Modell\r\n"
    "2026-12-13T10:43:30,2026-12-13T10:50:00,390,320,0,100,e-Golf 2017,Kompakt\r\n";

class AufzeichnungTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        Schreiben();
    }
    void Schreiben() {
        WriteFileBytes("Config.cfg", kConfig);
        WriteFileBytes("Energy.log", kEnergy);
        WriteFileBytes("Sessions.csv", kSessions);
        WriteFileBytes("Fahrzeuge.cfg", "e-Golf 2017/Kompakt/1//200/35/11/\n");
        WriteFileBytes("LastCar.cfg", "e-Golf 2017\n");
    }
    bool Lesen() { return LeseAufzeichnung(dir, a, fehler); }
    bool HatHinweis(const std::string& teil) const {
        for (const std::string& h : a.hinweise)
            if (h.find(teil) != std::string::npos) return true;
        return false;
    }
    Aufzeichnung a;
    std::string fehler;
};

TEST_F(AufzeichnungTest, ReadsTheFiveFiles) {
    ASSERT_TRUE(Lesen()) << fehler;
    ASSERT_EQ(a.minuten.size(), 2u);
    EXPECT_EQ(a.minuten[0].time % 60, 24);  // to the second: 10:43:24
    EXPECT_EQ(a.minuten[1].time - a.minuten[0].time, 60);
    EXPECT_EQ(a.minuten[1].wallbox, 2900);
    EXPECT_EQ(a.minuten[0].netz, -3912);
    ASSERT_EQ(a.sitzungen.size(), 1u);
    EXPECT_EQ(a.sitzungen[0].energie, 320);
    EXPECT_EQ(a.sitzungen[0].ende - a.sitzungen[0].start, 390);
    EXPECT_EQ(a.sitzungen[0].fahrzeug, "e-Golf 2017");
    EXPECT_EQ(a.config.S_initBilanz, "2500");
    EXPECT_EQ(a.config.S_maxLadeStrom, "16000");
    ASSERT_EQ(a.fahrzeuge.size(), 1u);
    EXPECT_EQ(a.fahrzeuge[0].Kapazitaet, 35);
    EXPECT_EQ(a.fahrzeuge[0].maxLadedauer, 11);
    EXPECT_EQ(a.letztesFahrzeug, "e-Golf 2017");
    EXPECT_TRUE(a.hinweise.empty());
}

// What the replay cannot do without stops it with the file's name and the fault.
TEST_F(AufzeichnungTest, MissingOrUnusableEssentialsStopWithTheFileNamed) {
    struct Fall {
        const char* datei;
        const char* inhalt;  // nullptr: removed
        const char* meldung;
    } faelle[] = {
        {"Energy.log", nullptr, "Energy.log: fehlt"},
        {"Energy.log", "", "Energy.log: enthält keinen lesbaren Datensatz"},
        {"Energy.log", "13-12-2026 10:43:24 Solar: 1 Netz: 2\n\x01\x02garbage\n",
         "Energy.log: enthält keinen lesbaren Datensatz"},
        {"Config.cfg", nullptr, "Config.cfg: fehlt"},
    };
    for (const Fall& f : faelle) {
        Schreiben();
        if (f.inhalt) WriteFileBytes(f.datei, f.inhalt);
        else std::remove(f.datei);
        EXPECT_FALSE(Lesen()) << f.datei;
        EXPECT_EQ(fehler.rfind(f.meldung, 0), 0u) << fehler;
    }
}

// What it can do without is noted and left out.
TEST_F(AufzeichnungTest, MissingExtrasAreNoted) {
    std::remove("Sessions.csv");
    std::remove("Fahrzeuge.cfg");
    std::remove("LastCar.cfg");
    WriteFileBytes("Config.cfg", "Wechselrichter=S10 E3DC\n");
    ASSERT_TRUE(Lesen()) << fehler;
    // The charging in the records stands for the session the export lacks.
    ASSERT_EQ(a.sitzungen.size(), 1u);
    EXPECT_EQ(a.sitzungen[0].energie, 2900 / 60);
    EXPECT_TRUE(HatHinweis("1 Session(s) ohne Zeile in Sessions.csv"));
    EXPECT_TRUE(a.fahrzeuge.empty());
    EXPECT_EQ(a.letztesFahrzeug, "");
    EXPECT_TRUE(HatHinweis("Sessions.csv: fehlt"));
    EXPECT_TRUE(HatHinweis("Fahrzeuge.cfg: fehlt"));
    EXPECT_TRUE(HatHinweis("Config.cfg: weniger als 21 Zeilen"));
    EXPECT_EQ(a.config.S_Wechselrichter, "S10 E3DC");
    EXPECT_EQ(a.config.S_initBilanz, "");
}

// Damaged session rows are skipped one by one; the note names the first.
TEST_F(AufzeichnungTest, DamagedSessionRowsAreSkipped) {
    const char* kaputt[] = {
        "2026-12-13T11:00:00,2026-12-13T10:00:00,0,5,0,100,a,b",  // ends before it starts
        "2026-12-13T11:00:00,2026-12-13T12:00:00,3600,-5,0,100,a,b",  // negative energy
        "2026-12-13 11:00:00,2026-12-13T12:00:00,3600,5,0,100,a,b",   // not the export's time
        "2026-13-13T11:00:00,2026-12-13T12:00:00,3600,5,0,100,a,b",   // month 13
        "2026-12-13T11:00:00,2026-12-13T12:00:00,3600,5",             // too few fields
        "2026-12-13T11:00:00,2026-12-13T12:00:00,3600,5,0,100,\"a,b", // unclosed quote
        "2026-12-13T11:00:00,2026-12-13T12:00:00,3600,99999999999,0,100,a,b",  // no int
    };
    std::string datei = kSessions;
    for (const char* zeile : kaputt) datei += std::string(zeile) + "\r\n";
    datei += "2026-12-13T13:00:00,2026-12-13T14:00:00,3600,700,0,100,ID.3,Kompakt\r\n";
    std::vector<std::string> hinweise;
    const std::vector<Sitzung> s = LeseSitzungen(datei, hinweise);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].energie, 320);
    EXPECT_EQ(s[1].energie, 700);
    EXPECT_EQ(s[1].fahrzeug, "ID.3");
    ASSERT_EQ(hinweise.size(), 1u);
    EXPECT_EQ(hinweise[0], "Sessions.csv: 7 unlesbare Zeile(n) übergangen, erste: Zeile 3");
}

// The export's own rows read back: quoted names, names guarded against formulas, CR LF.
TEST_F(AufzeichnungTest, ReadsWhatTheExportWrites) {
    SessionCsv::Zeile z;
    z.start = 1796000000;
    z.ende = 1796003600;
    z.dauer = 3600;
    z.energie = 4321;
    const wxString namen[] = {"e-Golf 2017", "Golf, \"GTE\"", "=SUMME(A1)", "-minus", L"Zoë"};
    for (const wxString& name : namen) {
        z.fahrzeug = name;
        std::vector<std::string> hinweise;
        const std::vector<Sitzung> s = LeseSitzungen(SessionCsv::Header() + SessionCsv::Row(z), hinweise);
        ASSERT_EQ(s.size(), 1u) << name;
        EXPECT_EQ(s[0].start, z.start);
        EXPECT_EQ(s[0].ende, z.ende);
        EXPECT_EQ(s[0].energie, 4321);
        EXPECT_EQ(s[0].fahrzeug, name);
        EXPECT_TRUE(hinweise.empty());
    }
}

// A clock set back can leave sessions that overlap; the later one starts when the other ended.
TEST_F(AufzeichnungTest, OverlappingSessionsAreCut) {
    const std::string datei =
        "2026-12-13T12:00:00,2026-12-13T14:00:00,7200,10,0,100,a,b\n"
        "2026-12-13T11:00:00,2026-12-13T13:00:00,7200,10,0,100,a,b\n";
    std::vector<std::string> hinweise;
    const std::vector<Sitzung> s = LeseSitzungen(datei, hinweise);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].start, s[0].ende);
    EXPECT_GE(s[1].ende, s[1].start);
    ASSERT_EQ(hinweise.size(), 1u);
    EXPECT_NE(hinweise[0].find("überlappende"), std::string::npos);
}

// Energy records out of order or repeated (a clock set back) are taken in time order, once.
TEST_F(AufzeichnungTest, EnergyRecordsInTimeOrderOnce) {
    WriteFileBytes("Energy.log", std::string(kEnergy).substr(std::string(kEnergy).find('\n') + 1) +
                                     kEnergy);
    ASSERT_TRUE(Lesen()) << fehler;
    ASSERT_EQ(a.minuten.size(), 2u);
    EXPECT_LT(a.minuten[0].time, a.minuten[1].time);
    EXPECT_TRUE(HatHinweis("1 doppelte Minuten"));
}

// The catalogue as the vehicle dialog reads it.
TEST_F(AufzeichnungTest, CatalogueLines) {
    const std::vector<Datensatz> f = LeseFahrzeuge(
        "\xEF\xBB\xBF" "A/M/3//400/77/8/\r\nB/only\r\nno slash\r\nC/M/1//1/1/1/\r\n");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].ID, "A");
    EXPECT_EQ(f[0].Phasen, 3);
    EXPECT_EQ(f[0].Kapazitaet, 77);
    EXPECT_EQ(f[1].ID, "B");
    EXPECT_EQ(f[1].Kapazitaet, 0);
    std::string zwanzig;
    for (int i = 0; i < 25; ++i) zwanzig += "X" + std::to_string(i) + "/m/1//1/1/1/\n";
    EXPECT_EQ(LeseFahrzeuge(zwanzig).size(), 20u);
}
}  // namespace

namespace {
// Charging after the last exported session (the session still running while the program runs)
// becomes sessions of their own, split at long pauses.
TEST_F(AufzeichnungTest, ChargingWithoutARowBecomesSessions) {
    std::string log = kEnergy;
    char zeile[160];
    const int leistung[] = {0, 1200, 1200, 0, 0, 600};  // from 11:00, a minute each
    for (int i = 0; i < 6; ++i) {
        std::snprintf(zeile, sizeof zeile,
                      "13-12-2026 %02d:%02d:00 Solar: 3000 Netz: 0 Batterie: 0 Haus: 300 Wallbox_P: %d "
                      "Wallbox_Rel: 0\n", i < 3 ? 11 : 13, i, leistung[i]);
        log += zeile;
    }
    WriteFileBytes("Energy.log", log);
    ASSERT_TRUE(Lesen()) << fehler;
    ASSERT_EQ(a.sitzungen.size(), 3u);
    EXPECT_EQ(a.sitzungen[1].ende - a.sitzungen[1].start, 120);
    EXPECT_EQ(a.sitzungen[1].energie, 40);
    EXPECT_EQ(a.sitzungen[1].fahrzeug, "e-Golf 2017");
    EXPECT_EQ(a.sitzungen[2].energie, 10);
    EXPECT_GE(a.sitzungen[1].start, a.sitzungen[0].ende);
    EXPECT_TRUE(HatHinweis("2 Session(s) ohne Zeile in Sessions.csv"));
}
}  // namespace
