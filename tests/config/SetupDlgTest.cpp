// The hardware setup dialog driven as a user would, and what reaches "Config.cfg".
#include "ControlThread.h"
#include "DialogDriver.h"
#include "Globals.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "SetupDlg.h"
#include "TestSupport.h"
#include <memory>
#include <vector>

namespace {
// This is the address the fields show when no loaded file presets them. Its leading zeros make
// IstIpAdresse reject it, so its hint is shown.
const char* const kPreset = "192.168.002.255";

class SetupDlgTest : public ScratchDirTest {
protected:
    // The frame is shown and events are pumped so that dialogs open over a window that is already
    // on screen.
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Nothing reaches a station: every command is recorded instead.
        NET::commandHook = [this](const wxString& cmd) {
            commands.push_back(cmd);
            return 0;
        };
        frame = new OrventoFrame(nullptr);
        frame->Show();
        PumpEvents(20);
    }
    void TearDown() override {
        delete frame;
        ScratchDirTest::TearDown();
    }
    void OpenHardware() {
        // ProcessWindowEvent handles the menu event synchronously and returns only after the modal
        // dialog has closed, so the driver's actions have run by the time it returns.
        wxCommandEvent menu(wxEVT_COMMAND_MENU_SELECTED, OrventoFrame::ID_MenuHardware);
        frame->ProcessWindowEvent(menu);
    }
    OrventoFrame* frame = nullptr;
    std::vector<wxString> commands;
};

// Every address field gets a loopback address, so nothing can reach a real device.
void TypeLoopbackAddresses(SetupDlg& d) {
    TypeInto(d.m_SetupWechselrichterIp, "127.0.0.2");
    TypeInto(d.m_SetupWallboxIp, "127.0.0.3");
    TypeInto(d.m_SetupSolarzaehlerIp, "127.0.0.4");
    TypeInto(d.m_SetupHauszaehlerIp, "127.0.0.5");
    TypeInto(d.m_SetupNetzzaehlerIp, "127.0.0.6");
    TypeInto(d.m_SetupWallboxzaehlerIp, "127.0.0.7");
}

std::vector<wxChoice*> Meters(SetupDlg& d) {
    // These are the three meter choices that choosing the S10 storage system fills in.
    return {d.m_SetupSolarzaehler, d.m_SetupHauszaehler, d.m_SetupNetzzaehler};
}
}  // namespace

// Only four decimal parts from 0 to 255 are accepted, with no leading zeros, blanks, sign or empty
// part.
TEST(IstIpAdresse, AcceptsOnlyPlainDottedQuads) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"127.0.0.1", true},        {"0.0.0.0", true},        {"255.255.255.255", true},
        {"192.168.002.255", false},  // leading zeros read as octal by the socket layer
        {"192.168.2.256", false},   {"192.168.2", false},     {"192.168.2.1.5", false},
        {"", false},                {"1..2.3", false},        {"a.b.c.d", false},
        {" 127.0.0.1", false},      {"127.0.0.1 ", false},    {"-1.0.0.0", false},
        {"1234.0.0.1", false},      {"127.0.0.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IstIpAdresse(c.text), c.ok) << c.text;
}

TEST_F(SetupDlgTest, OkStoresSelectionsAndTypedAddressesAndEmptyNamesForUntouchedChoices) {
    // The error counts are set to nonzero values so that the reset at the control's next run is
    // visible.
    Solar.Errorcount = WR.Errorcount = Haus.Errorcount = Netz.Errorcount = 4;
    WallboxV.Errorcount = 9;
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        TypeLoopbackAddresses(d);
        EXPECT_TRUE(SelectIn(d.m_SetupWallbox, "KEBA P30"));
        EXPECT_TRUE(SelectIn(d.m_SetupSolarzaehler, "S10 E3DC"));
        EXPECT_TRUE(SelectIn(d.m_SetupWallboxZaehler, "Phoenix Contact IEC61851-1"));
        ClickOn(d.Button1);
    });
    OpenHardware();
    EXPECT_EQ(driver.opened, 1);

    // Choices left unselected store empty names. The order is the five device names, five
    // addresses, the station meter and its address, the nine parameters and "Vollbild", 22 lines
    // in all.
    const std::vector<std::string> expected = {
        "Wechselrichter=", "Solarzähler=S10 E3DC", "Hauszähler=", "Netzzähler=",
        "Wallbox=KEBA P30", "WechselrichterIp=127.0.0.2", "SolarzählerIp=127.0.0.4",
        "HauszählerIp=127.0.0.5", "NetzzählerIp=127.0.0.6", "WallboxIp=127.0.0.3",
        "WallboxZaehler=Phoenix Contact IEC61851-1", "WallboxZaehlerIp=127.0.0.7",
        // Without a confirmed control setup the parameters the control holds: its start values.
        "NurSonne=0", "Startüberschuss=3400", "Netz_bei_Ladung=100", "max_Speicher_Entladung=0",
        "Maximaler_Bezug_Ladung=200", "TimerBezugLaden=30", "MaxLadeStrom=32000",
        "FailsafeTimeout=600", "FailsafeStrom=6000",
        "Vollbild="};  // fullscreen never chosen
    EXPECT_EQ(ReadFileLines("Config.cfg"), expected);
    EXPECT_EQ(OrventoFrame::config.S_Wallbox, "KEBA P30");
    EXPECT_EQ(OrventoFrame::config.S_Netzzaehler, "");
    // The file is written, but status stays false because only GetConfig marks a configuration as
    // loaded.
    EXPECT_FALSE(OrventoFrame::config.status);  // the dialog does not count as a loaded file

    // Status bar as after loading: solar, house, storage, grid, station, empty field 5.
    const char* const bar[] = {"S10 E3DC", "", "", "", "KEBA P30", ""};
    // Field 0 shows the solar meter and field 4 the station, which matches the selections made in
    // the dialog.
    for (int field = 0; field < 6; ++field)
        EXPECT_EQ(frame->StatusBar->GetStatusText(field), bar[field]) << field;
    // At its next run the control reads the new devices, each with a fresh error count.
    Steuerung.ApplyMessages();
    EXPECT_EQ(Anlagenkonfig.S_Wallbox, "KEBA P30");
    EXPECT_EQ(Anlagenkonfig.S_SolarzaehlerIp, "127.0.0.4");
    for (int count : {Solar.Errorcount, WR.Errorcount, Haus.Errorcount, Netz.Errorcount,
                      WallboxV.Errorcount})
        EXPECT_EQ(count, 0);
    EXPECT_TRUE(commands.empty());  // the hardware setup sends nothing to the station
}

TEST_F(SetupDlgTest, OkRewritesTheWholeFileWithTheCurrentControlValues) {
    // The old CR LF junk is replaced whole. The control texts are written exactly as they stand in
    // the record, so "3400.9" and "16 A" are not turned into numbers.
    WriteFileBytes("Config.cfg", "old\r\njunk\r\nline 3\r\n");
    OrventoFrame::config.S_nurSonne = "1";
    OrventoFrame::config.S_initBilanz = "3400.9";
    OrventoFrame::config.S_maxLadeStrom = "16 A";
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        TypeLoopbackAddresses(d);
        ClickOn(d.Button1);
    });
    OpenHardware();

    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);  // the plant's 21 lines and "Vollbild"
    EXPECT_EQ(lines[0], "Wechselrichter=");
    EXPECT_EQ(lines[12], "NurSonne=1");
    EXPECT_EQ(lines[13], "Startüberschuss=3400.9");
    EXPECT_EQ(lines[18], "MaxLadeStrom=16 A");
    EXPECT_EQ(ReadFileBytes("Config.cfg").find('\r'), std::string::npos);
}

TEST_F(SetupDlgTest, CancelLeavesFileConfigStatusBarAndCountersAlone) {
    // The invalid byte \xff and the CR LF line ends must survive byte for byte, which proves that
    // Cancel does not rewrite the file.
    const std::string before = "Wechselrichter=S10 E3DC\r\nWallbox=KEBA P30\r\nodd bytes \xff\r\n";
    WriteFileBytes("Config.cfg", before);
    OrventoFrame::config.S_Wallbox = "KEBA P30";
    frame->StatusBar->SetStatusText(wxString::FromUTF8("unverändert"), 4);
    Netz.Errorcount = 3;
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        TypeLoopbackAddresses(d);
        EXPECT_TRUE(SelectIn(d.m_SetupWallbox, "Nicht vorhanden"));
        ClickOn(d.Button2);
    });
    OpenHardware();
    EXPECT_EQ(driver.opened, 1);
    EXPECT_EQ(ReadFileBytes("Config.cfg"), before);
    EXPECT_EQ(OrventoFrame::config.S_Wallbox, "KEBA P30");
    // The address typed in the dialog before Cancel never reaches the record.
    EXPECT_EQ(OrventoFrame::config.S_WallboxIp, "");
    EXPECT_EQ(frame->StatusBar->GetStatusText(4), wxString::FromUTF8("unverändert"));
    Steuerung.ApplyMessages();  // nothing reaches the control either
    // The count stays at 3 because Cancel queues no device change for the control.
    EXPECT_EQ(Netz.Errorcount, 3);
    EXPECT_EQ(Anlagenkonfig.S_WallboxIp, "");
}

// Choosing S10 E3DC as storage sets all three meters; choosing another storage entry leaves them
// as they are, including a meter the user changed.
TEST_F(SetupDlgTest, StorageSystemS10SelectsTheThreeMetersAndOtherEntriesLeaveThem) {
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        for (wxChoice* meter : Meters(d)) EXPECT_EQ(meter->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(SelectIn(d.m_SetupWechselrichter, "S10 E3DC"));
        for (wxChoice* meter : Meters(d)) EXPECT_EQ(meter->GetStringSelection(), "S10 E3DC");
        EXPECT_EQ(d.m_SetupWallboxZaehler->GetSelection(), wxNOT_FOUND);

        // The user may change a meter afterwards; the other storage entry leaves all three.
        EXPECT_TRUE(SelectIn(d.m_SetupHauszaehler, "Nicht vorhanden"));
        EXPECT_TRUE(SelectIn(d.m_SetupWechselrichter, "Nicht vorhanden"));
        EXPECT_EQ(d.m_SetupSolarzaehler->GetStringSelection(), "S10 E3DC");
        EXPECT_EQ(d.m_SetupHauszaehler->GetStringSelection(), "Nicht vorhanden");
        EXPECT_EQ(d.m_SetupNetzzaehler->GetStringSelection(), "S10 E3DC");
        // No file was loaded in this test, so the address field still holds the preset.
        EXPECT_EQ(d.m_SetupSolarzaehlerIp->GetValue(), kPreset);  // addresses untouched
        ClickOn(d.Button2);
    });
    OpenHardware();
    EXPECT_EQ(driver.opened, 1);
}

TEST_F(SetupDlgTest, PresetsFromTheLoadedFileAndMarksAddressesThatAreNotPlain) {
    // The file has no parameter lines, and GetConfig still reports it as loaded.
    WriteFileBytes("Config.cfg",
                   "Wechselrichter=Nicht vorhanden\nSolarzähler=\nHauszähler=S10 E3DC\n"
                   "Netzzähler=S10 E3DC\nWallbox=KEBA P31\nWechselrichterIp=127.0.0.2\n"
                   "SolarzählerIp=\nHauszählerIp=127.0.0.5\nNetzzählerIp=127.0.0.6\n"
                   "WallboxIp=127.000.0.3\nWallboxZaehler=Phoenix Contact IEC61851-1\n"
                   "WallboxZaehlerIp=127.0.0.7\n");
    ASSERT_TRUE(frame->GetConfig().status);
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        SaveShot(d, "SetupDlg");
        EXPECT_EQ(d.m_SetupWechselrichter->GetStringSelection(), "Nicht vorhanden");
        EXPECT_EQ(d.m_SetupHauszaehler->GetStringSelection(), "S10 E3DC");
        // An empty name and the unknown "KEBA P31" both leave their choice unselected instead of
        // picking an entry.
        EXPECT_EQ(d.m_SetupSolarzaehler->GetSelection(), wxNOT_FOUND);  // empty name
        EXPECT_EQ(d.m_SetupWallbox->GetSelection(), wxNOT_FOUND);       // unknown name
        EXPECT_EQ(d.m_SetupWallboxZaehler->GetStringSelection(), "Phoenix Contact IEC61851-1");
        EXPECT_EQ(d.m_SetupHauszaehlerIp->GetValue(), "127.0.0.5");
        EXPECT_EQ(d.m_SetupSolarzaehlerIp->GetValue(), "");
        // Exchange matches keys exactly: the lowercase-z key gives the meter choice's text, and
        // the member's own spelling gives an empty text.
        EXPECT_EQ(d.Exchange("m_SetupWallboxzaehler"), "Phoenix Contact IEC61851-1");
        EXPECT_EQ(d.Exchange("m_SetupWallboxZaehler"), "");  // names match exactly
        EXPECT_EQ(d.Exchange("m_SetupWallboxIp"), "127.000.0.3");

        EXPECT_FALSE(d.AddressHint(d.m_SetupHauszaehlerIp)->IsShown());
        EXPECT_TRUE(d.AddressHint(d.m_SetupWallboxIp)->IsShown());
        EXPECT_TRUE(d.AddressHint(d.m_SetupSolarzaehlerIp)->IsShown());
        TypeInto(d.m_SetupWallboxIp, "127.0.0.3");
        EXPECT_FALSE(d.AddressHint(d.m_SetupWallboxIp)->IsShown());
        ClickOn(d.Button2);
    });
    OpenHardware();
    EXPECT_EQ(driver.opened, 1);
}

TEST_F(SetupDlgTest, MarkedAddressIsStillSavedAsTyped) {
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        TypeLoopbackAddresses(d);
        // A marked address does not block OK: it is saved as typed, on line index 9 of the file.
        TypeInto(d.m_SetupWallboxIp, "127.0.0.1x");
        EXPECT_TRUE(d.AddressHint(d.m_SetupWallboxIp)->IsShown());
        ClickOn(d.Button1);
    });
    OpenHardware();
    EXPECT_EQ(OrventoFrame::config.S_WallboxIp, "127.0.0.1x");
    EXPECT_EQ(ReadFileLines("Config.cfg").at(9), "WallboxIp=127.0.0.1x");
}

TEST_F(SetupDlgTest, WithoutALoadedFileTheDialogIgnoresTheRecordAndShowsThePresets) {
    // A configuration saved earlier in a run that started without a file is not preset.
    OrventoFrame::config.S_Wallbox = "KEBA P30";
    OrventoFrame::config.S_WallboxIp = "127.0.0.3";
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        EXPECT_EQ(d.m_SetupWallbox->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(d.m_SetupWallboxIp->GetValue(), kPreset);
        EXPECT_TRUE(d.AddressHint(d.m_SetupWallboxIp)->IsShown());
        ClickOn(d.Button2);
    });
    OpenHardware();
    EXPECT_EQ(driver.opened, 1);
}

TEST_F(SetupDlgTest, FirstStartWithoutConfigOpensTheDialogOnceBeforeTheStationCommands) {
    // The sentinel is overwritten inside the dialog, so an empty list proves that no command had
    // been sent while the dialog was open.
    std::vector<wxString> seenWhileOpen{"not run"};
    DialogDriver<SetupDlg> driver([&](SetupDlg& d) {
        seenWhileOpen = commands;
        ClickOn(d.Button2);
    });
    frame->OnInit(false);  // the test plays the control thread
    EXPECT_EQ(driver.opened, 1);
    EXPECT_TRUE(seenWhileOpen.empty());
    // After Cancel, the three start commands follow in this order, and because Cancel was pressed
    // no file is written.
    const std::vector<wxString> start = {"Anzeige Online", "failsafe", "disable"};
    EXPECT_EQ(commands, start);
    EXPECT_FALSE(FileExists("Config.cfg"));
}

TEST_F(SetupDlgTest, StartWithConfigOpensNoDialog) {
    WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    // The driver stays ready in case a dialog appears; with a file present none opens, yet the
    // same three start commands are still sent.
    DialogDriver<SetupDlg> driver([](SetupDlg& d) { ClickOn(d.Button2); });
    frame->OnInit(false);  // the test plays the control thread
    EXPECT_EQ(driver.opened, 0);
    EXPECT_EQ(commands.size(), 3u);
}
