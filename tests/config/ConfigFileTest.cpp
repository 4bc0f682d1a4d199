// "Config.cfg": the positional reader, the writer and the conversion of the control parameters.
#include "Globals.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <memory>
#include <sys/stat.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {
// The message box of a save that did not reach the card, with its text.
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    // The pointer is kept rather than the text, so the caller's string must outlive the dialog
    // call; wxID_OK passed to the base is the result the modal dialog reports.
    explicit ExpectMessage(wxString* message)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message(message) {}

protected:
    // Called by the wxTEST_DIALOG machinery in place of showing the box: it copies the text into
    // the caller's string and answers OK, so the code under test goes on as if the user had
    // confirmed.
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString* message;
};

// The 22 lines of a complete file in the fixed order, values chosen so that every field differs:
// the plant's 21, then the window's fullscreen setting.
const char* const kFile =
    "Wechselrichter=S10 E3DC\n"
    "Solarzähler=S10 E3DC\n"
    "Hauszähler=Nicht vorhanden\n"
    "Netzzähler=KEBA P30\n"
    "Wallbox=Phoenix Contact IEC61851-1\n"
    "WechselrichterIp=127.0.0.2\n"
    "SolarzählerIp=127.0.0.12\n"
    "HauszählerIp=127.0.0.13\n"
    "NetzzählerIp=127.0.0.14\n"
    "WallboxIp=127.0.0.3\n"
    "WallboxZaehler=Nicht vorhanden\n"
    "WallboxZaehlerIp=127.0.0.15\n"
    "NurSonne=1\n"
    "Startüberschuss=3500\n"
    "Netz_bei_Ladung=150\n"
    "max_Speicher_Entladung=2000\n"
    "Maximaler_Bezug_Ladung=250\n"
    "TimerBezugLaden=45\n"
    "MaxLadeStrom=16000\n"
    "FailsafeTimeout=300\n"
    "FailsafeStrom=7000\n"
    "Vollbild=1\n";

// Each test gets a new frame; the tests write and check "Config.cfg" by its bare name, the same
// name the frame reads and writes.
class ConfigFileTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        frame = std::make_unique<OrventoFrame>(nullptr);
    }
    void TearDown() override {
        // The frame is destroyed before the base fixture's own teardown runs.
        frame.reset();
        ScratchDirTest::TearDown();
    }
    // Replaces every occurrence, resuming the search behind the inserted text so a replacement
    // that contains `from` is not matched again: Replace("a\nb\n", "\n", "\r\n") finds 1, resumes
    // at 3, finds 4 and gives "a\r\nb\r\n", where resuming at `at` would find the new "\n"
    // forever.
    std::string Replace(std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
    std::unique_ptr<OrventoFrame> frame;
};

TEST_F(ConfigFileTest, LoadsEveryFieldByPositionAndConvertsTheParameters) {
    WriteFileBytes("Config.cfg", kFile);
    const OrventoFrame::CONFIG c = frame->GetConfig();
    EXPECT_TRUE(c.status);
    EXPECT_EQ(c.S_Wechselrichter, "S10 E3DC");
    EXPECT_EQ(c.S_Solarzaehler, "S10 E3DC");  // 12 characters removed, though "ä" is 2 bytes
    EXPECT_EQ(c.S_Hauszaehler, "Nicht vorhanden");
    EXPECT_EQ(c.S_Netzzaehler, "KEBA P30");
    EXPECT_EQ(c.S_Wallbox, "Phoenix Contact IEC61851-1");
    EXPECT_EQ(c.S_WechselrichterIp, "127.0.0.2");
    EXPECT_EQ(c.S_SolarzaehlerIp, "127.0.0.12");
    EXPECT_EQ(c.S_HauszaehlerIp, "127.0.0.13");
    EXPECT_EQ(c.S_NetzzaehlerIp, "127.0.0.14");
    EXPECT_EQ(c.S_WallboxIp, "127.0.0.3");
    EXPECT_EQ(c.S_Wallboxzaehler, "Nicht vorhanden");
    EXPECT_EQ(c.S_WallboxzaehlerIp, "127.0.0.15");
    EXPECT_EQ(c.S_timerBezug, "45");
    EXPECT_EQ(c.S_maxLadeStrom, "16000");
    // None of the 21 plant lines fills this field, so it stays empty.
    EXPECT_TRUE(c.S_Speicher.empty());
    EXPECT_TRUE(Regelung.nurSonne);
    EXPECT_EQ(Regelung.initBilanz, 3500);
    EXPECT_EQ(Regelung.Ladebilanz, 150);
    EXPECT_EQ(Regelung.maxSpeicherEntladung, 2000);
    EXPECT_EQ(Regelung.maxBezug, 250);
    EXPECT_EQ(Regelung.timerBezug, 45);
    EXPECT_EQ(Regelung.maxLadeStrom, 16000);
    EXPECT_EQ(Regelung.failsafeTimeout, 300);
    EXPECT_EQ(Regelung.failsafeStrom, 7000);
}

TEST_F(ConfigFileTest, WriteThenReadReproducesTheFileByteForByte) {
    WriteFileBytes("Config.cfg", kFile);
    frame->GetConfig();
    // A copy of the loaded values, kept so they can be compared after the static config is cleared
    // below.
    const OrventoFrame::CONFIG loaded = OrventoFrame::config;
    // The writer must replace the whole content, not append to it.
    WriteFileBytes("Config.cfg", "garbage that must disappear\n");
    EXPECT_TRUE(frame->WriteConfig());
    EXPECT_EQ(ReadFileBytes("Config.cfg"), kFile);  // UTF-8, no BOM, LF after every line
    EXPECT_FALSE(FileExists("Config.cfg.tmp"));
    // Clearing the static config first ensures the following checks see values read back from the
    // file, not leftovers.
    OrventoFrame::config = OrventoFrame::CONFIG();
    frame->GetConfig();
    EXPECT_EQ(OrventoFrame::config.S_HauszaehlerIp, loaded.S_HauszaehlerIp);
    EXPECT_EQ(OrventoFrame::config.S_failsafeStrom, loaded.S_failsafeStrom);
    EXPECT_EQ(OrventoFrame::config.S_Vollbild, "1");
    EXPECT_EQ(OrventoFrame::config.S_Wallboxzaehler, loaded.S_Wallboxzaehler);
}

TEST_F(ConfigFileTest, ByteOrderMarkAndEveryLineEndingLoadTheSameValues) {
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        for (const std::string eol : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE("bom " + std::to_string(bom.size()) + " eol " + std::to_string(eol.size()));
            // The third ending is a lone "\r", so the reader must split on it as well.
            WriteFileBytes("Config.cfg", bom + Replace(kFile, "\n", eol));
            OrventoFrame::config = OrventoFrame::CONFIG();
            frame->GetConfig();
            EXPECT_EQ(OrventoFrame::config.S_Wechselrichter, "S10 E3DC");
            EXPECT_EQ(OrventoFrame::config.S_Solarzaehler, "S10 E3DC");
            EXPECT_EQ(OrventoFrame::config.S_failsafeStrom, "7000");
            EXPECT_EQ(Regelung.failsafeStrom, 7000);
        }
    }
}

// The level flag is true only for "1", and a trailing space is tolerated ("1 " is true, "01" and
// "true" are not). The current takes its leading number ("16000A" gives 16000, " 12" gives 12,
// "1e3" gives 1000), gives 0 for "abc" and 32000 for an empty value.
TEST_F(ConfigFileTest, ParameterConversionTable) {
    struct Case {
        const char* nurSonne;
        bool expectedMode;
        const char* maxLadeStrom;
        double expectedCurrent;
    } cases[] = {
        {"1", true, "16000A", 16000}, {"1 ", true, "abc", 0},   {"true", false, "", 32000},
        {"", false, "3400.9", 3400.9}, {"0", false, " 12", 12},   {"01", false, "-5", -5},
        {"1", true, "1e3", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nurSonne) + "|" + c.maxLadeStrom);
        // The line feed is part of the pattern, so only the whole "NurSonne" line is swapped.
        std::string file = Replace(kFile, "NurSonne=1\n", std::string("NurSonne=") + c.nurSonne + "\n");
        file = Replace(file, "MaxLadeStrom=16000\n", std::string("MaxLadeStrom=") + c.maxLadeStrom + "\n");
        WriteFileBytes("Config.cfg", file);
        // The same frame reads every case; after "abc" left 0, the empty case still yields 32000,
        // so an empty value does not keep the previous result.
        frame->GetConfig();
        EXPECT_EQ(Regelung.nurSonne, c.expectedMode);
        EXPECT_DOUBLE_EQ(Regelung.maxLadeStrom, c.expectedCurrent);
        // The raw text is stored unchanged, whatever the conversion made of it.
        EXPECT_EQ(OrventoFrame::config.S_maxLadeStrom, wxString::FromUTF8(c.maxLadeStrom));
    }
}

TEST_F(ConfigFileTest, ShortFileLoadsWhatIsThereAndEmptiesTheRest) {
    // The file ends inside the third key, so that line has fewer characters than the prefix that
    // would be removed.
    WriteFileBytes("Config.cfg", "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\nHauszä");
    const OrventoFrame::CONFIG c = frame->GetConfig();
    EXPECT_TRUE(c.status);
    EXPECT_EQ(c.S_Wechselrichter, "S10 E3DC");
    EXPECT_EQ(c.S_Solarzaehler, "S10 E3DC");
    EXPECT_EQ(c.S_Hauszaehler, "");  // shorter than its key
    EXPECT_EQ(c.S_failsafeStrom, "");
    EXPECT_FALSE(Regelung.nurSonne);
    EXPECT_EQ(Regelung.maxLadeStrom, 32000);  // absent lines load the start values
    EXPECT_EQ(Regelung.timerBezug, 30);
}

TEST_F(ConfigFileTest, LinesInAnotherOrderLandInTheWrongFields) {
    std::string file = kFile;
    // "Solarzähler=KEB" is 15 characters and "Wechselricht" is 12, which leaves the values checked
    // below.
    file = Replace(file, "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\n",
                   "Solarzähler=KEBA P30\nWechselrichter=S10 E3DC\n");
    WriteFileBytes("Config.cfg", file);
    frame->GetConfig();
    // Line 1 loses 15 characters whatever its key says, line 2 loses 12.
    EXPECT_EQ(OrventoFrame::config.S_Wechselrichter, "A P30");
    EXPECT_EQ(OrventoFrame::config.S_Solarzaehler, "er=S10 E3DC");
}

TEST_F(ConfigFileTest, MissingFileLeavesEverythingAsItWas) {
    Regelung.initBilanz = 1234;
    const OrventoFrame::CONFIG c = frame->GetConfig();
    // Without a file the load reports failure, keeps the earlier parameter value and does not
    // create the file.
    EXPECT_FALSE(c.status);
    EXPECT_EQ(Regelung.initBilanz, 1234);
    EXPECT_TRUE(c.S_Wallbox.empty());
    EXPECT_FALSE(FileExists("Config.cfg"));
}

TEST_F(ConfigFileTest, StatusBarShowsTheDeviceNamesAfterLoading) {
    // Field 5 is preset so the test shows that loading clears it; fields 0 to 4 show the inverter,
    // house meter, solar meter, grid meter and wallbox in that order.
    frame->StatusBar->SetStatusText("old", 5);
    WriteFileBytes("Config.cfg", kFile);
    frame->GetConfig();
    EXPECT_EQ(frame->StatusBar->GetStatusText(0), "S10 E3DC");
    EXPECT_EQ(frame->StatusBar->GetStatusText(1), "Nicht vorhanden");
    EXPECT_EQ(frame->StatusBar->GetStatusText(2), "S10 E3DC");
    EXPECT_EQ(frame->StatusBar->GetStatusText(3), "KEBA P30");
    EXPECT_EQ(frame->StatusBar->GetStatusText(4), "Phoenix Contact IEC61851-1");
    EXPECT_EQ(frame->StatusBar->GetStatusText(5), "");
}

TEST_F(ConfigFileTest, OnlyHardwareConfirmedWritesEmptyParameterLines) {
    OrventoFrame::config.S_Wechselrichter = "S10 E3DC";
    OrventoFrame::config.S_WechselrichterIp = "127.0.0.2";
    // Only the inverter fields are set; every other key is still written, with an empty value.
    frame->WriteConfig();
    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    // The plant's 21 lines, then the window's setting, empty until chosen in the View menu.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "Wechselrichter=S10 E3DC");
    EXPECT_EQ(lines[1], "Solarzähler=");
    EXPECT_EQ(lines[12], "NurSonne=");
    EXPECT_EQ(lines[20], "FailsafeStrom=");
    EXPECT_EQ(lines[21], "Vollbild=");
}

TEST_F(ConfigFileTest, FailedRewriteKeepsTheOldFile) {
    WriteFileBytes("Config.cfg", kFile);
    // A directory in the place of the temporary file makes the rewrite fail.
    ASSERT_EQ(mkdir("Config.cfg.tmp", 0755), 0);
    // A changed field means a successful rewrite would alter the file, so an unchanged file proves
    // the failure path.
    OrventoFrame::config.S_Wallbox = "KEBA P30";
    // The user confirmed a setup dialog: a message box says that the file was not written.
    wxString message;
    // WriteConfig still returns true when the rewrite fails; its message box is answered by
    // ExpectMessage, which records the text.
    wxTEST_DIALOG(EXPECT_TRUE(frame->WriteConfig()), ExpectMessage(&message));
    // The reason follows the fixed prefix in parentheses.
    EXPECT_TRUE(message.StartsWith("Config.cfg nicht geschrieben (")) << message;
    EXPECT_EQ(ReadFileBytes("Config.cfg"), kFile);
    // The failure is also logged, and the log names the file.
    EXPECT_NE(ReadFileBytes("Error.log").find("Config.cfg"), std::string::npos);
}

TEST_F(ConfigFileTest, LatinOneFileStillLoadsItsUmlautKeys) {
    // An editor that saved the file as Latin-1 keeps "ä" as one byte; it still counts as one
    // character.
    WriteFileBytes("Config.cfg", Replace(Replace(kFile, "ä", "\xE4"), "ü", "\xFC"));
    frame->GetConfig();
    EXPECT_EQ(OrventoFrame::config.S_Solarzaehler, "S10 E3DC");
    // The "Startüberschuss" key carries a "ü", so its value shows the same character-based
    // stripping on a second line.
    EXPECT_EQ(OrventoFrame::config.S_initBilanz, "3500");
}
}  // namespace
