// Tests of restoring the last chosen vehicle from "LastCar.cfg" at start-up.
#include "Globals.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <cstdio>
#include <wx/toplevel.h>

namespace {
// Two catalogue records with slash-separated fields and a trailing slash. The second record, read
// in the order the test at 341 checks, is ID "Zoë", Modell "Klein", Phasen 3, RfID "04AB",
// Reichweite 150, Kapazitaet 40.5 and maxLadedauer 6. The first record's ID is the uppercase "A",
// which the "case matters" case relies on.
const char kCatalogue[] = "A/a/1/ra/100/20/5/\nZoë/Klein/3/04AB/150/40.5/6/\n";

class LastCarTest : public ScratchDirTest {
protected:
    void TearDown() override {
        // Destroy defers deletion of a top-level window to idle time, so events are pumped to
        // finish it before the scratch directory is torn down.
        frame->Destroy();
        PumpEvents(20);
        ScratchDirTest::TearDown();
    }
    // The frame is built when gtest constructs the fixture, which happens before
    // ScratchDirTest::SetUp runs.
    OrventoFrame* frame = new OrventoFrame(nullptr);
};
}  // namespace

TEST_F(LastCarTest, RestoresOnlyAVehicleOfTheCatalogue) {
    // In each case, "Unbekannt" as fahrzeug together with autoID "vorher" means the ID was
    // rejected and the data set was left exactly as it was before the call.
    struct Case {
        const char* name;
        const char* lastCar;  // nullptr: no file
        const char* catalogue;
        const char* fahrzeug;
        const char* autoID;
    } cases[] = {
        {"no file", nullptr, kCatalogue, "Unbekannt", "vorher"},
        {"Unbekannt", "Unbekannt\n", kCatalogue, "Unbekannt", "vorher"},
        {"empty file", "", kCatalogue, "Unbekannt", "vorher"},
        {"deleted ID", "Weg\n", kCatalogue, "Unbekannt", "vorher"},
        {"no catalogue", "A\n", nullptr, "Unbekannt", "vorher"},
        {"known ID, BOM and CR LF", "\xEF\xBB\xBFZoë\r\nA\r\n", kCatalogue, "Zoë", "Zoë"},
        {"first line only", "A\nZoë\n", kCatalogue, "A", "A"},
        {"case matters", "a\n", kCatalogue, "Unbekannt", "vorher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first so that a file written by an earlier case cannot leak into
        // this one; removing a missing file just fails and is ignored.
        std::remove("LastCar.cfg");
        std::remove("Fahrzeuge.cfg");
        if (c.lastCar) WriteFileBytes("LastCar.cfg", c.lastCar);
        if (c.catalogue) WriteFileBytes("Fahrzeuge.cfg", c.catalogue);
        // The data set is reset and its ID is marked "vorher", so any overwrite by GetlastCar
        // shows up in the autoID check.
        Auto.Daten = Datensatz();
        Auto.Daten.ID = "vorher";
        // The session vehicle is cleared, so "Unbekannt" must be written by GetlastCar itself and
        // is not left over.
        Session.Fahrzeug = "";

        frame->GetlastCar();
        EXPECT_EQ(Session.Fahrzeug.utf8_string(), c.fahrzeug);
        // The label on the frame must agree with the session value in every case.
        EXPECT_EQ(frame->m_Fahrzeug->GetLabel().utf8_string(), c.fahrzeug);
        EXPECT_EQ(Auto.Daten.ID.utf8_string(), c.autoID);
    }
}

TEST_F(LastCarTest, KnownVehicleBringsItsWholeDataSet) {
    WriteFileBytes("Fahrzeuge.cfg", kCatalogue);
    WriteFileBytes("LastCar.cfg", "Zoë\n");
    // The top-level windows are counted before the call, so a catalogue window left alive by the
    // read would raise the count.
    const size_t windows = wxTopLevelWindows.GetCount();
    frame->GetlastCar();
    // The catalogue read for this is gone again: no hidden dialog is left behind.
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);
    // Each field comes from the second catalogue record, not from the reset default.
    EXPECT_EQ(Auto.Daten.Modell, "Klein");
    EXPECT_EQ(Auto.Daten.Phasen, 3);
    EXPECT_EQ(Auto.Daten.RfID, "04AB");
    EXPECT_EQ(Auto.Daten.Reichweite, 150);
    EXPECT_EQ(Auto.Daten.Kapazitaet, 40.5);
    EXPECT_EQ(Auto.Daten.maxLadedauer, 6);
}
