// Tests of the vehicle catalogue: its file format, the dialog's fields, hints and buttons.
#include "Autoauswahl.h"
#include "ControlThread.h"
#include "Globals.h"
#include "TestSupport.h"
#include <sys/stat.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/uiaction.h>

namespace {
// A complete catalogue line: seven fields, each closed by "/", in the order ID, model, phases,
// RFID (empty here, hence "//"), range, capacity and maximum charging time; several tests expect
// it to be parsed and written back byte for byte.
const char kEGolf[] = "e-Golf 2017/Kompakt/1//200/35/11/";

// Fills every field with a distinct value so a test can tell which fields a parse or a dialog
// overwrote; for example, a short line must leave RfID "R" and Kapazitaet 50 as they were.
Datensatz Vehicle(const char* id, double phasen = 3, double kapazitaet = 50) {
    Datensatz d;
    d.ID = wxString::FromUTF8(id);
    d.Modell = "M";
    d.Phasen = phasen;
    d.RfID = "R";
    d.Reichweite = 300;
    d.Kapazitaet = kapazitaet;
    d.maxLadedauer = 8;
    return d;
}

// File bytes of `count` lines Car0, Car1, … with the same values as Vehicle's defaults, each ended
// by LF; tests compare rewritten files against it byte for byte, e.g. CatalogueOf(20) after a
// 25-line file has been trimmed.
std::string CatalogueOf(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "Car" + std::to_string(i) + "/M/3/R/300/50/8/\n";
    return bytes;
}

std::vector<std::string> CarIDs(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back("Car" + std::to_string(i));
    return ids;
}

// The choice control's entries in list order, as UTF-8, so IDs such as "Zoë" compare as plain
// strings.
std::vector<std::string> ListOf(const Autoauswahl& dlg) {
    std::vector<std::string> ids;
    for (unsigned i = 0; i < dlg.m_selAuto->GetCount(); ++i)
        ids.push_back(dlg.m_selAuto->GetString(i).utf8_string());
    return ids;
}

// Delivers the button event straight to the button's handler, so the dialog's handler runs at once
// without a shown window or a real mouse.
void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The vehicle as the control holds it after its next run, which applies the dialog's choices.
const Datensatz& VehicleAtTheNextRun() {
    // Tests compare Auto.Daten after this call to tell a choice that is held only in the dialog's
    // Gewaehlt apart from one handed over to the control.
    Steuerung.ApplyMessages();
    return Auto.Daten;
}
}  // namespace

// ---- The file format as a plain function -------------------------------------------------

struct ParseCase {
    const char* name;
    std::string bytes;
    // ParseFahrzeuge's return value: the index of the last entry loaded, so -1 when none was
    // loaded, 0 for one line and 19 for twenty.
    int result;
    std::vector<std::string> ids;
};

TEST(FahrzeugeFile, ReadsLinesUpToTwentyAndStopsAtALineWithoutSlash) {
    // A line ends at LF, CR LF or a lone CR, and the last line needs no line feed; the first line
    // without "/" (an empty line counts) ends the reading, so "A", "kaputt", "C" loads only A; 25
    // lines load Car0 to Car19.
    const ParseCase cases[] = {
        {"empty file", "", -1, {}},
        {"one line", std::string(kEGolf) + "\n", 0, {"e-Golf 2017"}},
        {"no final line feed", "A/x/1/r/2/3/4/\nB/", 1, {"A", "B"}},
        {"BOM and CR LF", "\xEF\xBB\xBF" "A/x/1/r/2/3/4/\r\nB/y/\r\n", 1, {"A", "B"}},
        {"CR only", "A/\rB/\rC/\r", 2, {"A", "B", "C"}},
        {"second line without slash", "A/x/1/r/2/3/4/\nkaputt\nC/z/3/r/1/1/1/\n", 0, {"A"}},
        {"first line without slash", "kaputt\nA/\n", 0, {}},
        {"empty line in between", "A/\n\nB/\n", 0, {"A"}},
        {"25 lines", CatalogueOf(25), 19, CarIDs(20)},
        {"umlaut ID", "Zoë Ü/\n", 0, {"Zoë Ü"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case, so no case sees fields left over from the one before.
        Datensatz daten[kMaxFahrzeuge];
        std::vector<wxString> ids;
        EXPECT_EQ(ParseFahrzeuge(c.bytes, daten, ids), c.result);
        std::vector<std::string> got;
        for (const wxString& id : ids) got.push_back(id.utf8_string());
        EXPECT_EQ(got, c.ids);
    }
}

TEST(FahrzeugeFile, EGolfLineLoadsEveryFieldAndWritesBackTheSameLine) {
    Datensatz daten[kMaxFahrzeuge];
    std::vector<wxString> ids;
    // The line is passed without a line feed, which the parser accepts for a last line.
    ASSERT_EQ(ParseFahrzeuge(kEGolf, daten, ids), 0);
    const Datensatz& d = daten[0];
    EXPECT_EQ(d.ID, "e-Golf 2017");
    EXPECT_EQ(d.Modell, "Kompakt");
    EXPECT_EQ(d.Phasen, 1);
    EXPECT_EQ(d.RfID, "");
    EXPECT_EQ(d.Reichweite, 200);
    EXPECT_EQ(d.Kapazitaet, 35);
    EXPECT_EQ(d.maxLadedauer, 11);
    // FahrzeugLine writes each field closed by "/" and adds no line feed, so the parsed e-Golf
    // must give back kEGolf exactly.
    EXPECT_EQ(FahrzeugLine(d), kEGolf);
}

TEST(FahrzeugeFile, NumbersTakeTheLeadingNumberAndAreWrittenWhole) {
    // Numbers take their leading number ("1x" gives 1, " 3" gives 3, "drei" gives 0) and are
    // written whole, cut toward zero: 2.7 gives 2, -3.5 gives -3, 35.9 gives 35; 1e99 is written
    // as 2147483647 and nan as 0.
    struct Case {
        const char* line;
        double phasen;
        const char* written;
    } cases[] = {
        {"X/m/1x/r/200/35/11/", 1, "X/m/1/r/200/35/11/"},
        {"X/m/drei/r/200/35/11/", 0, "X/m/0/r/200/35/11/"},
        {"X/m/2.7/r/-3.5/35.9/11/", 2.7, "X/m/2/r/-3/35/11/"},
        {"X/m/ 3/r/1e99/35/nan/", 3, "X/m/3/r/2147483647/35/0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Datensatz daten[kMaxFahrzeuge];
        std::vector<wxString> ids;
        ASSERT_EQ(ParseFahrzeuge(c.line, daten, ids), 0);
        // Phasen keeps its fraction in memory (2.7); only the written line drops it.
        EXPECT_DOUBLE_EQ(daten[0].Phasen, c.phasen);
        EXPECT_EQ(FahrzeugLine(daten[0]), c.written);
    }
}

TEST(FahrzeugeFile, FieldWithoutClosingSlashKeepsItsPreviousContents) {
    Datensatz daten[kMaxFahrzeuge];
    std::vector<wxString> ids;
    // Only the ID is closed by a slash; "B" has none, so Modell and the numbers keep the values of
    // the freshly made table.
    ASSERT_EQ(ParseFahrzeuge("A/B", daten, ids), 0);
    EXPECT_EQ(daten[0].ID, "A");
    EXPECT_EQ(daten[0].Modell, "");
    EXPECT_EQ(daten[0].Phasen, 0);
    EXPECT_EQ(daten[0].maxLadedauer, 0);

    // A table that already held a data set keeps what the short line does not reach.
    daten[0] = Vehicle("old");
    ids.clear();
    // Three closed fields: ID, model and phases change, while RfID, capacity and the rest keep the
    // values Vehicle put there.
    ASSERT_EQ(ParseFahrzeuge("A/Neu/1/", daten, ids), 0);
    EXPECT_EQ(daten[0].ID, "A");
    EXPECT_EQ(daten[0].Modell, "Neu");
    EXPECT_EQ(daten[0].Phasen, 1);
    EXPECT_EQ(daten[0].RfID, "R");
    EXPECT_EQ(daten[0].Kapazitaet, 50);
}

// ---- The dialog with its file ------------------------------------------------------------

class AutoauswahlTest : public ScratchDirTest {};

TEST_F(AutoauswahlTest, ControlsSitAtTheirPositionsWithTheirTexts) {
    // Built without OnInit, so these positions and texts come from construction alone.
    Autoauswahl dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle(), "Auto Auswahl und Einstellungen");
    EXPECT_EQ(dlg.GetClientSize(), wxSize(800, 440));
    struct Case {
        wxWindow* control;
        int x, y;
        const wchar_t* text;  // label of a label or button, value of a text field
    } cases[] = {
        {dlg.StaticText1, 16, 56, L"aktuell gewählt:"},
        {dlg.m_actFahrzeug, 128, 56, L"e-Golf 2017"},
        {dlg.m_selAuto, 32, 80, L""},
        {dlg.m_ID, 352, 56, L"e-Golf 2017"},
        {dlg.m_Modell, 352, 96, L"Text"},
        {dlg.StaticText4, 168, 144, L"Anz. Phasen beim Laden:"},
        {dlg.m_Phasen, 352, 136, L"1"},
        {dlg.m_RFID, 352, 176, L"Text"},
        {dlg.m_Reichweite, 352, 216, L"Text"},
        {dlg.StaticText10, 240, 264, L"Akkukapazität"},
        {dlg.m_kapazitaet, 352, 256, L"40"},
        {dlg.StaticText7, 136, 304, L"max. Ladedauer 0% -> 100%:"},
        {dlg.m_maxLadedauer, 352, 296, L"Text"},
        {dlg.StaticText8, 440, 304, L"Stunden"},
        {dlg.m_Hinweis, 448, 24, L""},
        {dlg.m_delete, 184, 352, L"LÖSCHEN"},
        {dlg.m_neuAnlegen, 336, 352, L"neu anlegen"},
        {dlg.m_speichern, 488, 352, L"speichern"},
        {dlg.ZurueckButton, 264, 392, L"Zurück"},
        {dlg.OkButton, 424, 392, L"Ok"},
    };
    // Every control starts enabled; text fields are compared by value, the choice is skipped, and
    // every other control is compared by its label.
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.text).utf8_string());
        EXPECT_EQ(c.control->GetPosition(), wxPoint(c.x, c.y));
        EXPECT_TRUE(c.control->IsEnabled());
        if (auto* field = dynamic_cast<wxTextCtrl*>(c.control)) {
            EXPECT_EQ(field->GetValue(), c.text);
        } else if (!dynamic_cast<wxChoice*>(c.control)) {
            EXPECT_EQ(c.control->GetLabel(), c.text);
        }
    }
    // The two buttons carry the standard cancel and OK IDs, which wxWidgets uses to end a modal
    // dialog with that code.
    EXPECT_EQ(dlg.ZurueckButton->GetId(), wxID_CANCEL);
    EXPECT_EQ(dlg.OkButton->GetId(), wxID_OK);
    EXPECT_EQ(dlg.m_ID->GetSize(), wxSize(232, 33));
    EXPECT_EQ(dlg.m_delete->GetSize(), wxSize(104, 33));
}

TEST_F(AutoauswahlTest, MissingFileLeavesListEmptyAndFirstSaveCreatesIt) {
    Autoauswahl dlg(nullptr);
    // With no Fahrzeuge.cfg, ReadCars gives -1 and the list stays empty; reading does not create
    // the file.
    dlg.OnInit();
    EXPECT_EQ(dlg.ReadCars(), -1);
    EXPECT_EQ(dlg.m_selAuto->GetCount(), 0u);
    EXPECT_FALSE(FileExists("Fahrzeuge.cfg"));

    dlg.m_ID->SetValue("e-Golf 2017");
    dlg.m_Modell->SetValue("Kompakt");
    dlg.m_Phasen->SetValue("1");
    dlg.m_RFID->SetValue("");
    dlg.m_Reichweite->SetValue("200");
    dlg.m_kapazitaet->SetValue("35");
    dlg.m_maxLadedauer->SetValue("11");
    // The first save creates the file with kEGolf and one LF; the empty RFID field becomes "//".
    Click(dlg.m_speichern);
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), std::string(kEGolf) + "\n");
}

TEST_F(AutoauswahlTest, ReadAndWriteRoundTripKeepsTheFileByteForByte) {
    // Two LF-ended lines, the second with a non-ASCII ID; reading and writing them again must
    // leave the file's bytes unchanged.
    const std::string file = std::string(kEGolf) + "\nZoë/Klein/3/04AB/150/40/6/\n";
    WriteFileBytes("Fahrzeuge.cfg", file);
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    EXPECT_EQ(ListOf(dlg), (std::vector<std::string>{"e-Golf 2017", "Zoë"}));
    // WriteCars returns 1 for the two entries, counting like ReadCars: the index of the last
    // entry.
    EXPECT_EQ(dlg.WriteCars(), 1);
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), file);
}

TEST_F(AutoauswahlTest, WriteDropsTheBrokenLineAndEverythingAfterIt) {
    // CR LF file with a broken second line: only A is read, and writing keeps only A, with LF, so
    // C after the broken line is lost.
    WriteFileBytes("Fahrzeuge.cfg", "A/x/1/r/2/3/4/\r\nkaputt\r\nC/z/3/r/1/1/1/\r\n");
    Autoauswahl dlg(nullptr);
    EXPECT_EQ(dlg.ReadCars(), 0);
    dlg.WriteCars();
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), "A/x/1/r/2/3/4/\n");
}

TEST_F(AutoauswahlTest, TwentyFiveLinesLoadTheFirstTwenty) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(25));
    Autoauswahl dlg(nullptr);
    // Reading stops at twenty entries (index 19), and WriteCars then trims the file to those
    // twenty.
    EXPECT_EQ(dlg.ReadCars(), 19);
    ASSERT_EQ(dlg.m_selAuto->GetCount(), 20u);
    EXPECT_EQ(dlg.m_selAuto->GetString(19), "Car19");
    dlg.WriteCars();
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), CatalogueOf(20));
}

TEST_F(AutoauswahlTest, IDCheckSetsHintAndButtons) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(2));
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    // An empty or blank ID disables save, delete, new and OK; a listed ID allows all but "neu
    // anlegen"; any other ID allows all but "LÖSCHEN". The comparison is exact, so a trailing
    // blank or another case makes a new ID.
    struct Case {
        const char* typed;
        const char* hint;
        bool speichern, loeschen, neu, ok;
    } cases[] = {
        {"", "ID darf nicht leer sein", false, false, false, false},
        {"   ", "ID darf nicht leer sein", false, false, false, false},
        {"Car1", "ID bereits vergeben", true, true, false, true},
        {"Car1 ", "", true, false, true, true},  // blanks count in the comparison
        {"car1", "", true, false, true, true},   // and so does the case
        {"Neu", "", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from the same field contents instead of the previous case's value.
        dlg.m_ID->SetValue("something else");
        dlg.m_ID->SetValue(c.typed);
        EXPECT_EQ(dlg.m_Hinweis->GetLabel().utf8_string(), c.hint);
        EXPECT_EQ(dlg.m_speichern->IsEnabled(), c.speichern);
        EXPECT_EQ(dlg.m_delete->IsEnabled(), c.loeschen);
        EXPECT_EQ(dlg.m_neuAnlegen->IsEnabled(), c.neu);
        EXPECT_EQ(dlg.OkButton->IsEnabled(), c.ok);
        // "Zurück" stays enabled in every case, whatever the ID field holds.
        EXPECT_TRUE(dlg.ZurueckButton->IsEnabled());
    }
}

TEST_F(AutoauswahlTest, NeuAnlegenAppendsWithoutSelectingAndMakesItTheChoice) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(2));
    Autoauswahl dlg(nullptr);
    // Fahrzeug names the control's current vehicle; OnInit selects its entry (index 0) and fills
    // the fields from it.
    dlg.Fahrzeug = "Car0";
    dlg.OnInit();
    ASSERT_EQ(dlg.m_selAuto->GetSelection(), 0);

    dlg.m_ID->SetValue("Neu");
    dlg.m_Phasen->SetValue("1");
    dlg.m_kapazitaet->SetValue("77");
    // The new vehicle takes the typed fields; the rest keep Car0's values from OnInit, as the
    // written line "Neu/M/1/R/300/77/8/" shows.
    Click(dlg.m_neuAnlegen);
    EXPECT_EQ(ListOf(dlg), (std::vector<std::string>{"Car0", "Car1", "Neu"}));
    EXPECT_EQ(dlg.m_selAuto->GetSelection(), 0);
    EXPECT_EQ(dlg.Gewaehlt.ID, "Neu");
    EXPECT_EQ(dlg.Gewaehlt.Kapazitaet, 77);
    EXPECT_EQ(VehicleAtTheNextRun().ID, "");  // only the window's OK hands it over
    EXPECT_EQ(ReadFileLines("Fahrzeuge.cfg").back(), "Neu/M/1/R/300/77/8/");

    // The same ID a second time is refused.
    Click(dlg.m_neuAnlegen);
    // A second click with the same ID adds nothing and shows the duplicate hint.
    EXPECT_EQ(dlg.m_selAuto->GetCount(), 3u);
    EXPECT_EQ(dlg.m_Hinweis->GetLabel(), "ID bereits vergeben");
}

TEST_F(AutoauswahlTest, SpeichernRewritesAListedVehicleInPlaceAndAppendsANewOne) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(3));
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    dlg.m_selAuto->SetSelection(1);
    wxCommandEvent select(wxEVT_CHOICE, dlg.m_selAuto->GetId());
    // The event carries no index, yet the fields show Car1, taken from the control's selection.
    dlg.m_selAuto->GetEventHandler()->ProcessEvent(select);
    ASSERT_EQ(dlg.m_ID->GetValue(), "Car1");
    dlg.m_Modell->SetValue(L"Geändert");
    dlg.m_kapazitaet->SetValue("64.9");
    // A listed ID replaces its own line in place; 64.9 is written as 64, while Gewaehlt keeps
    // 64.9.
    Click(dlg.m_speichern);
    EXPECT_EQ(ReadFileLines("Fahrzeuge.cfg"),
              (std::vector<std::string>{"Car0/M/3/R/300/50/8/", "Car1/Geändert/3/R/300/64/8/",
                                        "Car2/M/3/R/300/50/8/"}));
    EXPECT_EQ(dlg.Gewaehlt.Kapazitaet, 64.9);

    dlg.m_ID->SetValue("Car3");
    // An ID not listed is appended as a fourth line and a fourth list entry.
    Click(dlg.m_speichern);
    EXPECT_EQ(ReadFileLines("Fahrzeuge.cfg").size(), 4u);
    EXPECT_EQ(ListOf(dlg).back(), "Car3");
}

// The message box of a save that did not reach the card, with its text.
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    // Keeps the pointer where OnInvoked stores the message text, for the test to read after
    // wxTEST_DIALOG.
    explicit ExpectMessage(wxString* message)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message(message) {}

protected:
    // Called in place of showing the modal message box: it records the message and answers OK so
    // the save handler goes on.
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString* message;
};

// "speichern" that cannot write the catalogue says so at once; the old file stays whole and the
// vehicle stays in the list for this run.
TEST_F(AutoauswahlTest, SpeichernThatCannotWriteSaysSo) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(2));
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    // A directory where the new file would be made: the rewrite fails.
    ASSERT_EQ(mkdir("Fahrzeuge.cfg.tmp", 0755), 0);
    dlg.m_ID->SetValue("Neu");
    wxString message;
    // wxTEST_DIALOG runs the click and fails the test unless this message box is shown modally.
    wxTEST_DIALOG(Click(dlg.m_speichern), ExpectMessage(&message));
    // The message begins with the file name and gives the reason in parentheses.
    EXPECT_TRUE(message.StartsWith("Fahrzeuge.cfg nicht geschrieben (")) << message;
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), CatalogueOf(2));
    EXPECT_EQ(ListOf(dlg).back(), "Neu");
}

TEST_F(AutoauswahlTest, SpeichernWithBlankIDTakesTheFieldsButWritesNothing) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(1));
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    // A blank ID: saving still copies the fields into Gewaehlt, blanks included, but writes
    // nothing and shows the hint.
    dlg.m_ID->SetValue("  ");
    dlg.m_kapazitaet->SetValue("12");
    Click(dlg.m_speichern);
    EXPECT_EQ(dlg.m_Hinweis->GetLabel(), "ID darf nicht leer sein");
    EXPECT_EQ(dlg.Gewaehlt.ID, "  ");
    EXPECT_EQ(dlg.Gewaehlt.Kapazitaet, 12);
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), CatalogueOf(1));
}

TEST_F(AutoauswahlTest, FullCatalogueTakesNoMoreVehicles) {
    // A catalogue at its limit of twenty entries.
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(20));
    Auto.Daten = Vehicle("Vorher");
    Autoauswahl dlg(nullptr);
    dlg.Fahrzeug = "Vorher";
    dlg.Gewaehlt = Auto.Daten;
    dlg.OnInit();
    dlg.m_ID->SetValue("Car20");
    dlg.m_kapazitaet->SetValue("99");
    // "neu anlegen" on a full list adds nothing and leaves Gewaehlt at the previous vehicle.
    Click(dlg.m_neuAnlegen);
    EXPECT_EQ(dlg.m_selAuto->GetCount(), 20u);
    EXPECT_EQ(dlg.Gewaehlt.ID, "Vorher");

    // Saving an unlisted ID on a full list makes the fields the choice, but neither the list nor
    // the file grows.
    Click(dlg.m_speichern);
    EXPECT_EQ(dlg.m_selAuto->GetCount(), 20u);
    EXPECT_EQ(dlg.Gewaehlt.ID, "Car20");
    EXPECT_EQ(dlg.Gewaehlt.Kapazitaet, 99);
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), CatalogueOf(20));
}

// "LÖSCHEN" removes the vehicle named in the ID field, never the one merely selected in the list.
TEST_F(AutoauswahlTest, LoeschenRemovesOnlyTheVehicleNamedInTheIDField) {
    // The cases trace the selection: deleting the selected entry 2 leaves 1 selected; deleting the
    // selected entry 0 leaves none; deleting an entry before the selection moves it down by one;
    // deleting one after it keeps it; an unlisted or blank ID changes nothing.
    const struct {
        const char* name;
        int selected;     // list position before the click, -1 for none
        const char* typed;
        std::vector<std::string> left;
        int selectedAfter;
    } cases[] = {
        {"selected and named", 2, "Car2", {"Car0", "Car1"}, 1},
        {"first selected and named", 0, "Car0", {"Car1", "Car2"}, wxNOT_FOUND},
        {"another one selected", 0, "Car2", {"Car0", "Car1"}, 0},
        {"selection after the named", 2, "Car1", {"Car0", "Car2"}, 1},
        {"nothing selected", -1, "Car1", {"Car0", "Car2"}, wxNOT_FOUND},
        {"named nothing listed", 1, "Car9", {"Car0", "Car1", "Car2"}, 1},
        {"blank", 1, "  ", {"Car0", "Car1", "Car2"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(3));
        Autoauswahl dlg(nullptr);
        // ReadCars fills the list without OnInit's presetting from Fahrzeug.
        dlg.ReadCars();
        // The control holds Car0, so the case that deletes Car0 shows that the control keeps a
        // vehicle removed from the catalogue.
        Auto.Daten = Vehicle("Car0");
        dlg.m_selAuto->SetSelection(c.selected);
        dlg.m_ID->SetValue(c.typed);
        Click(dlg.m_delete);
        EXPECT_EQ(ListOf(dlg), c.left);
        EXPECT_EQ(dlg.m_selAuto->GetSelection(), c.selectedAfter);
        std::string file;
        // The expected file is rebuilt from the remaining IDs with CatalogueOf's field values.
        for (const std::string& id : c.left) file += id + "/M/3/R/300/50/8/\n";
        EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), file);
        EXPECT_EQ(VehicleAtTheNextRun().ID, "Car0");  // a deleted vehicle stays the vehicle
    }
}

TEST_F(AutoauswahlTest, AfterLoeschenTheNamedIDIsFree) {
    WriteFileBytes("Fahrzeuge.cfg", CatalogueOf(2));
    Autoauswahl dlg(nullptr);
    dlg.ReadCars();
    dlg.m_selAuto->SetSelection(0);  // vehicle A selected ...
    dlg.m_ID->SetValue("Car1");      // ... and the ID of vehicle B typed
    // Typing a listed ID shows the duplicate hint and enables "LÖSCHEN", whatever is selected.
    ASSERT_EQ(dlg.m_Hinweis->GetLabel(), "ID bereits vergeben");
    ASSERT_TRUE(dlg.m_delete->IsEnabled());
    Click(dlg.m_delete);
    EXPECT_EQ(ListOf(dlg), (std::vector<std::string>{"Car0"}));
    // After the deletion Car1 is no longer listed, so the check clears the hint and enables "neu
    // anlegen" again.
    EXPECT_EQ(dlg.m_Hinweis->GetLabel(), "");
    EXPECT_FALSE(dlg.m_delete->IsEnabled());
    EXPECT_TRUE(dlg.m_neuAnlegen->IsEnabled());
}

// A selection is the dialog's choice; the control keeps its vehicle until the window's OK.
TEST_F(AutoauswahlTest, SelectingAnEntryMakesItTheChoiceOnly) {
    WriteFileBytes("Fahrzeuge.cfg", "A/a/1/ra/100/20/5/\nB/b/3/rb/400/77/9/\n");
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    dlg.m_selAuto->SetSelection(1);
    wxCommandEvent select(wxEVT_CHOICE, dlg.m_selAuto->GetId());
    select.SetInt(1);
    select.SetEventObject(dlg.m_selAuto);
    // The event is built as the control sends it, with the index and the control as its source.
    dlg.m_selAuto->GetEventHandler()->ProcessEvent(select);
    EXPECT_EQ(dlg.Gewaehlt.ID, "B");
    EXPECT_EQ(dlg.Gewaehlt.Kapazitaet, 77);
    // Selecting only changes Gewaehlt; the control's vehicle stays empty.
    EXPECT_EQ(VehicleAtTheNextRun().ID, "");
    EXPECT_EQ(dlg.m_ID->GetValue(), "B");
    EXPECT_EQ(dlg.m_RFID->GetValue(), "rb");
    EXPECT_EQ(dlg.m_Reichweite->GetValue(), "400");
    EXPECT_EQ(dlg.m_maxLadedauer->GetValue(), "9");
    // The selected ID goes into the ID field, so it counts as listed: duplicate hint, and "neu
    // anlegen" disabled.
    EXPECT_EQ(dlg.m_Hinweis->GetLabel(), "ID bereits vergeben");
    EXPECT_FALSE(dlg.m_neuAnlegen->IsEnabled());
}

// The dialog opens at the vehicle the control uses; opening it hands nothing over.
TEST_F(AutoauswahlTest, OnInitPresetsFromSessionVehicle) {
    WriteFileBytes("Fahrzeuge.cfg", "A/a/1/ra/100/20/5/\nB/b/3/rb/400/77/9/\n");
    // "B" selects and shows B; "unbekannt" selects the first entry but leaves the fields on the
    // previous vehicle; "Unbekannt" and the unlisted "C" select nothing.
    struct Case {
        const char* fahrzeug;
        int selection;
        const char* shownID;  // the data set in the fields
    } cases[] = {
        {"B", 1, "B"},
        {"unbekannt", 0, "vorher"},  // first entry selected, the fields keep the vehicle
        {"Unbekannt", wxNOT_FOUND, "vorher"},
        {"C", wxNOT_FOUND, "vorher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fahrzeug);
        Auto.Daten = Vehicle("vorher");
        Autoauswahl dlg(nullptr);
        dlg.Fahrzeug = c.fahrzeug;
        // Gewaehlt starts as the control's vehicle; when no entry takes its place, the fields show
        // that data set.
        dlg.Gewaehlt = Auto.Daten;
        dlg.OnInit();
        EXPECT_EQ(dlg.m_actFahrzeug->GetLabel(), c.fahrzeug);
        EXPECT_EQ(dlg.m_selAuto->GetSelection(), c.selection);
        // Opening the dialog never changes the control's vehicle.
        EXPECT_EQ(VehicleAtTheNextRun().ID, "vorher");
        EXPECT_EQ(dlg.m_ID->GetValue(), c.shownID);
        EXPECT_EQ(dlg.Gewaehlt.ID, c.shownID);
    }
}

TEST_F(AutoauswahlTest, SlashNeverReachesATextField) {
    // The file knows no escape for "/", so a pasted one is taken out at once.
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    dlg.m_Modell->SetValue("ID.3/Pro");
    dlg.m_RFID->SetValue("/04/AB/");
    dlg.m_ID->SetValue("a/b");
    EXPECT_EQ(dlg.m_Modell->GetValue(), "ID.3Pro");
    EXPECT_EQ(dlg.m_RFID->GetValue(), "04AB");
    // Every "/" is removed as the text changes, at the start, in the middle and at the end.
    EXPECT_EQ(dlg.m_ID->GetValue(), "ab");
    Click(dlg.m_speichern);
    // The fields are saved as they are shown; the number fields hold no number here and are
    // written as 0.
    EXPECT_EQ(ReadFileBytes("Fahrzeuge.cfg"), "ab/ID.3Pro/0/04AB/0/0/0/\n");
}

TEST_F(AutoauswahlTest, TypedSlashIsSwallowed) {
    Autoauswahl dlg(nullptr);
    dlg.OnInit();
    dlg.Show();
    dlg.m_Modell->SetValue("");
    dlg.m_Modell->SetFocus();
    // Shown and focused, with events pumped, so the simulated keys reach the model field.
    PumpEvents(100);
    wxUIActionSimulator sim;
    // Sends real key events, unlike SetValue, so the field's key handling is what gets tested.
    sim.Text("a/b");
    PumpEvents(200);
    // Without a focus under a bare X server no key arrives at all; only a "/" that arrived
    // would be a fault.
    EXPECT_EQ(dlg.m_Modell->GetValue().Find('/'), wxNOT_FOUND);
    if (dlg.m_Modell->GetValue().empty()) GTEST_SKIP() << "no keyboard focus under this display";
    EXPECT_EQ(dlg.m_Modell->GetValue(), "ab");
    dlg.Hide();
}

TEST_F(AutoauswahlTest, BackgroundPictureFillsTheDialog) {
    // The dialog loads the picture from the working folder, so the real one is copied into the
    // scratch folder.
    WriteFileBytes("auto_background.bmp", ReadFileBytes(SourcePath("resources/auto_background.bmp")));
    Autoauswahl dlg(nullptr);
    ASSERT_TRUE(dlg.StaticBitmap1->GetBitmap().IsOk());
    // The picture is 800 x 480, 40 pixels taller than the client area, and the dialog keeps its
    // 800 x 440.
    EXPECT_EQ(dlg.StaticBitmap1->GetBitmap().GetSize(), wxSize(800, 480));
    EXPECT_EQ(dlg.GetClientSize(), wxSize(800, 440));
}

TEST_F(AutoauswahlTest, MissingOrBrokenBackgroundLeavesItEmpty) {
    // The file begins like a bitmap but holds no picture; construction still completes, with the
    // bitmap left not OK.
    WriteFileBytes("auto_background.bmp", "BM not really a picture");
    Autoauswahl dlg(nullptr);
    EXPECT_FALSE(dlg.StaticBitmap1->GetBitmap().IsOk());
}
