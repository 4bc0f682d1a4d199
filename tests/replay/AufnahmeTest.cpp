// A run of the program itself against the device simulator, kept as the program wrote it
// (tests/replay/Aufnahme, recorded by scripts/record-plant-run: about an hour of real time in
// solar-only mode, clouds every few minutes, a single-phase car plugged in three times). Replayed
// with the settings it ran with, the replay must give what the program did.
#include "Aufzeichnung.h"
#include "Nachspiel.h"
#include "TestSupport.h"
#include <cstdlib>

namespace {
class AufnahmeTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);  // the recording machine's zone: the stamps are its local time
        tzset();
        ASSERT_TRUE(LeseAufzeichnung(SourcePath("tests/replay/Aufnahme"), a, fehler)) << fehler;
    }
    Aufzeichnung a;
    std::string fehler;
};

TEST_F(AufnahmeTest, ReplayAsSetGivesTheRecordedEnergies) {
    ASSERT_GE(a.minuten.size(), 60u);
    ASSERT_EQ(a.sitzungen.size(), 3u);
    EXPECT_TRUE(a.hinweise.empty());
    const Speicherdaten speicher = SchaetzeSpeicher(a.minuten);
    Ergebnis e;
    ASSERT_TRUE(Nachspielen(a, Variante{"Wie eingestellt", {}}, speicher, e, fehler)) << fehler;
    const Bilanz& r = Aufgezeichnet(a).gesamt;
    const Bilanz& n = e.gesamt;
    ASSERT_GT(r.autoWh, 500);
    EXPECT_NEAR(n.autoWh, r.autoWh, 0.1 * r.autoWh);
    EXPECT_NEAR(n.netzAutoWh, r.netzAutoWh, 500);
    EXPECT_NEAR(n.bezugWh, r.bezugWh, 500);
    EXPECT_NEAR(n.einspeisungWh, r.einspeisungWh, 500);
    EXPECT_EQ(n.sitzungen, 3);
    EXPECT_EQ(n.zuWenig, 0);
    // Every session's recorded energy is what the records show the car took.
    double sitzungenWh = 0;
    for (const Sitzung& s : a.sitzungen) sitzungenWh += s.energie;
    EXPECT_NEAR(sitzungenWh, r.autoWh, 0.05 * r.autoWh);
}
}  // namespace
