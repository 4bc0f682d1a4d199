// The counters that only grow: integration of the cycle's readings, the session's energy and
// grid share, and the file that carries them over a restart.
#include "EnergieZaehler.h"
#include "TestSupport.h"
#include <sys/stat.h>

namespace {
class EnergieZaehlerTest : public ScratchDirTest {};

bool Exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

EnergieZaehler::Messung Anlage(double netz, double solar, double speicher, bool frisch = true) {
    EnergieZaehler::Messung m;
    m.anlageFrisch = frisch;
    m.netz = netz;
    m.solar = solar;
    m.speicher = speicher;
    return m;
}
}  // namespace

TEST_F(EnergieZaehlerTest, EachDirectionCountsOnlyFreshReadingsOverShortSteps) {
    const struct {
        int64_t schrittMs;
        EnergieZaehler::Messung m;
    } steps[] = {
        {0, Anlage(99999, 99999, 99999)},      // the first cycle only starts the count
        {2000, Anlage(1800, 0, -900)},         // 1 Wh drawn, 0.5 Wh from the battery
        {2000, Anlage(-3600, 5400, 1800)},     // 2 Wh fed in, 3 Wh solar, 1 Wh into the battery
        {2000, Anlage(7200, 7200, 7200, false)},  // a failed read books nothing
        {20000, Anlage(3600, 3600, 3600)},     // nor does a held-up cycle's long step
        {1000, Anlage(3600, -50, 0)},          // 1 Wh drawn; a negative solar reading is none
    };
    EnergieZaehler z;
    int64_t jetzt = 5000000;
    for (const auto& s : steps) z.Buchen(s.m, jetzt += s.schrittMs);
    const EnergieZaehler::Stand& w = z.Werte();
    EXPECT_NEAR(w.netzBezug, 2.0, 1e-9);
    EXPECT_NEAR(w.netzEinspeisung, 2.0, 1e-9);
    EXPECT_NEAR(w.solar, 3.0, 1e-9);
    EXPECT_NEAR(w.speicherLadung, 1.0, 1e-9);
    EXPECT_NEAR(w.speicherEntladung, 0.5, 1e-9);
}

TEST_F(EnergieZaehlerTest, TheStationsOwnCounterWinsAndNeitherRunsBack) {
    const struct {
        bool frisch;
        double leistung, gesamt, erwartet;
    } steps[] = {
        {true, 7200, 0, 0},       // first cycle
        {true, 7200, 0, 4},       // no counter of its own: 7200 W for 2 s
        {false, 7200, 0, 4},      // the station did not answer
        {true, 7200, 1000, 1000},  // its counter arrives
        {true, 7200, 990, 1000},   // an older report does not take it back
        {false, 7200, 5000, 1000},  // nor does a value from a failed exchange count
        {true, 0, 1012.5, 1012.5},
    };
    EnergieZaehler z;
    int64_t jetzt = 0;
    for (const auto& s : steps) {
        EnergieZaehler::Messung m;
        m.stationFrisch = s.frisch;
        m.ladeleistung = s.leistung;
        m.stationGesamt = s.gesamt;
        z.Buchen(m, jetzt += 2000);
        EXPECT_NEAR(z.Werte().wallbox, s.erwartet, 1e-9) << "step at " << jetzt;
    }
}

TEST_F(EnergieZaehlerTest, SessionEnergyAndGridShareNeverFallAndContinueOverARestart) {
    const struct {
        bool neuerStart;  // a new counter object from the file, as after a restart
        int32_t status, start;
        double geladen, bezugWh;  // the control's figures
        double energie, netz;     // what the counters say
    } steps[] = {
        {false, 1, 100, 0, 0, 0, 0},
        {false, 2, 100, 500, 100, 500, 100},
        {false, 2, 100, 400, 150, 500, 150},  // a station counter that lags: no fall
        {false, 2, 100, 700, 140, 700, 150},  // nor does the grid share fall
        {true, 2, 100, 0, 0, 700, 150},       // restarted: the control counts from 0 again
        {false, 2, 100, 20, 30, 700, 180},    // only the growth is added
        {false, 2, 100, 760, 31, 760, 181},
        {false, 4, 100, 0, 0, 760, 181},      // ended: the last figures stay
        {true, 5, 100, 0, 0, 760, 181},
        {false, 1, 200, 0, 0, 0, 0},          // the next session starts from 0
        {false, 2, 200, 40, 10, 40, 10},
    };
    auto z = std::make_unique<EnergieZaehler>();
    int64_t jetzt = 0;
    for (const auto& s : steps) {
        if (s.neuerStart) {
            ASSERT_TRUE(z->Sichern());
            z = std::make_unique<EnergieZaehler>();
        }
        EnergieZaehler::Messung m;
        m.sessionStatus = s.status;
        m.sessionStart = s.start;
        m.geladeneW = s.geladen;
        m.bezugWs = s.bezugWh * 3600;
        z->Buchen(m, jetzt += 2000);
        SCOPED_TRACE("step at " + std::to_string(jetzt));
        EXPECT_NEAR(z->Werte().sessionEnergie, s.energie, 1e-6);
        EXPECT_NEAR(z->Werte().sessionNetz, s.netz, 1e-6);
    }
}

TEST_F(EnergieZaehlerTest, FileIsReplacedAtMostEveryQuarterHourAndAtTheStop) {
    EnergieZaehler z;
    int64_t jetzt = 1000;
    z.Buchen(Anlage(0, 0, 0), jetzt);
    // 3600 W drawn for a quarter of an hour less one cycle: nothing written yet.
    while (jetzt + 2000 < 1000 + EnergieZaehler::kSichernMs) z.Buchen(Anlage(3600, 0, 0), jetzt += 2000);
    EXPECT_FALSE(Exists("Energiezaehler.cfg"));
    z.Buchen(Anlage(3600, 0, 0), jetzt += 2000);
    ASSERT_TRUE(Exists("Energiezaehler.cfg"));
    const EnergieZaehler::Stand saved = EnergieZaehler::Parse(ReadFileBytes("Energiezaehler.cfg"));
    EXPECT_NEAR(saved.netzBezug, 900.0, 0.01);
    // The next quarter hour is not written before its end, but the stop writes at once.
    for (int i = 0; i < 10; ++i) z.Buchen(Anlage(3600, 0, 0), jetzt += 2000);
    EXPECT_NEAR(EnergieZaehler::Parse(ReadFileBytes("Energiezaehler.cfg")).netzBezug, 900.0, 0.01);
    ASSERT_TRUE(z.Sichern());
    EXPECT_NEAR(EnergieZaehler::Parse(ReadFileBytes("Energiezaehler.cfg")).netzBezug, 920.0, 0.01);
    // A restart continues from the file.
    EnergieZaehler restarted;
    restarted.Buchen(Anlage(3600, 0, 0), 7);
    EXPECT_NEAR(restarted.Werte().netzBezug, 920.0, 0.01);
    restarted.Buchen(Anlage(3600, 0, 0), 2007);
    EXPECT_NEAR(restarted.Werte().netzBezug, 922.0, 0.01);
}

TEST_F(EnergieZaehlerTest, FileToleratesWhatAnEditorOrACrashLeaves) {
    EnergieZaehler::Stand s;
    s.netzBezug = 1234.567;
    s.solar = 0.001;
    s.wallbox = 98765.4;
    s.sessionStart = 1767225600;
    s.sessionEnergie = 3682;
    s.sessionNetz = 340.25;
    const EnergieZaehler::Stand back = EnergieZaehler::Parse(EnergieZaehler::Text(s));
    EXPECT_EQ(EnergieZaehler::Text(back), EnergieZaehler::Text(s));
    EXPECT_EQ(back.sessionStart, 1767225600);
    // A byte-order mark, CR LF, blanks, unknown keys, no numbers, negative and endless numbers.
    const EnergieZaehler::Stand odd = EnergieZaehler::Parse(
        "\xEF\xBB\xBFNetzBezug = 12.5\r\nSolar=abc\r\nNetzEinspeisung=-4\r\nUnbekannt=7\r\n"
        "Wallbox=inf\r\nSpeicherLadung=3\r\nSessionStart=3534451200\r\nSessionNe");
    EXPECT_DOUBLE_EQ(odd.netzBezug, 12.5);
    EXPECT_DOUBLE_EQ(odd.solar, 0);
    EXPECT_DOUBLE_EQ(odd.netzEinspeisung, 0);
    EXPECT_DOUBLE_EQ(odd.wallbox, 0);
    EXPECT_DOUBLE_EQ(odd.speicherLadung, 3);
    EXPECT_EQ(odd.sessionStart, 0);  // beyond the records' 32-bit seconds
}

TEST_F(EnergieZaehlerTest, ReadingsAreFreshWhenEveryReadSucceededOrHasNoDevice) {
    const struct {
        int32_t solar, netz, speicher;
        bool frisch;
    } cases[] = {
        {0, 0, 0, true}, {-10, 0, -10, true}, {-9, 0, 0, false}, {0, -3, 0, false},
        {0, 0, -8, false}, {-7, -7, -7, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnergieZaehler::AnlageFrisch(c.solar, c.netz, c.speicher), c.frisch)
            << c.solar << " " << c.netz << " " << c.speicher;
}
