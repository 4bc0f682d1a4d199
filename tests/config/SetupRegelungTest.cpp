// The control setup dialog driven as a user would: presetting, "Config.cfg", Regelung, station.
#include "ControlThread.h"
#include "DialogDriver.h"
#include "WindowState.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "SetupRegelung.h"
#include "TestSupport.h"
#include <algorithm>
#include <vector>

namespace {
// A complete file whose parameters carry fractions and text, as a hand-edited file might.
const char* const kFile =
    "Wechselrichter=S10 E3DC\n"
    "Solarzähler=S10 E3DC\n"
    "Hauszähler=S10 E3DC\n"
    "Netzzähler=S10 E3DC\n"
    "Wallbox=KEBA P30\n"
    "WechselrichterIp=127.0.0.2\n"
    "SolarzählerIp=127.0.0.2\n"
    "HauszählerIp=127.0.0.2\n"
    "NetzzählerIp=127.0.0.2\n"
    "WallboxIp=127.0.0.3\n"
    "WallboxZaehler=Nicht vorhanden\n"
    "WallboxZaehlerIp=127.0.0.4\n"
    "NurSonne=1\n"
    "Startüberschuss=3400.9\n"
    "Netz_bei_Ladung=-150.5\n"
    "max_Speicher_Entladung=abc\n"
    "Maximaler_Bezug_Ladung=250\n"
    "TimerBezugLaden=45\n"
    "MaxLadeStrom=16000\n"
    "FailsafeTimeout=300\n"
    "FailsafeStrom=7000\n";

// What the station was told, with the failsafe values in force when "failsafe" went out.
struct Sent {
    wxString cmd;
    double timeout, strom;
};

// Fixture that writes kFile, loads it into the frame and the control, and records every station
// command, so each test starts from sun-only mode with the preset parameters.
class SetupRegelungTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        NET::commandHook = [this](const wxString& cmd) {
            // The failsafe values are captured at send time, so a test can check that Regelung
            // already held the new timeout and current when "failsafe" went out.
            sent.push_back({cmd, Regelung.failsafeTimeout, Regelung.failsafeStrom});
            return 0;
        };
        // These bitmaps are not declared in the fixture; TearDown resets them so one test's
        // pictures do not reach the next.
        Sonne_bmp = SolidBitmap(*wxYELLOW);
        Netz_bmp = SolidBitmap(*wxBLUE);
        Sonne_Netz = SolidBitmap(*wxGREEN);
        frame = new OrventoFrame(nullptr);
        frame->Show();
        WriteFileBytes("Config.cfg", kFile);
        // GetConfig fills Regelung from the file; copying nurSonne to the frame makes the window's
        // mode match the control before any dialog opens.
        frame->GetConfig();
        frame->nurSonne = Regelung.nurSonne;
        // Yellow marks sun-only, blue grid allowed and green the timer picture; tests read the
        // mode back through ShownColour.
        frame->m_Modus->SetBitmap(Sonne_bmp);
        PumpEvents(20);
    }
    void TearDown() override {
        delete frame;
        Sonne_bmp = Netz_bmp = Sonne_Netz = wxNullBitmap;
        ScratchDirTest::TearDown();
    }
    void OpenRegelung() {
        // The menu event opens the dialog modally, so the DialogDriver callback runs inside this
        // call and OK or Cancel has been handled by the time it returns.
        wxCommandEvent menu(wxEVT_COMMAND_MENU_SELECTED, OrventoFrame::ID_MenuRegelung);
        frame->ProcessWindowEvent(menu);
    }
    // The control's next run begins: it takes the saved parameters and tells the station.
    static void NextRun() { Steuerung.ApplyMessages(); }
    OrventoFrame* frame = nullptr;
    std::vector<Sent> sent;
};
}  // namespace

TEST_F(SetupRegelungTest, OkWithoutChangesWritesTheShownWholeNumbersAndSendsFailsafeOnce) {
    DialogDriver<SetupRegelung> driver([](SetupRegelung& d) {
        EXPECT_TRUE(d.m_sunOnly->GetValue());
        EXPECT_EQ(d.m_initBilanz->GetValue(), "3400");
        EXPECT_EQ(d.m_Ladebilanz->GetValue(), "-150");  // truncated toward zero
        EXPECT_EQ(d.m_maxSpeicherEntladung->GetValue(), "0");  // "abc" loaded as 0
        EXPECT_EQ(d.m_timerBezug->GetValue(), "45");
        ClickOn(d.Button1);
    });
    OpenRegelung();
    EXPECT_EQ(driver.opened, 1);

    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);  // the plant's 21 lines and "Vollbild"
    EXPECT_EQ(lines[4], "Wallbox=KEBA P30");  // device lines kept as they were
    EXPECT_EQ(lines[9], "WallboxIp=127.0.0.3");
    // Indices 12 to 20 hold the nine control parameters; the twelve device and address lines come
    // before them and "Vollbild" comes after.
    const std::vector<std::string> parameters(lines.begin() + 12, lines.begin() + 21);
    const std::vector<std::string> expected = {
        "NurSonne=1", "Startüberschuss=3400", "Netz_bei_Ladung=-150", "max_Speicher_Entladung=0",
        "Maximaler_Bezug_Ladung=250", "TimerBezugLaden=45", "MaxLadeStrom=16000",
        "FailsafeTimeout=300", "FailsafeStrom=7000"};
    EXPECT_EQ(parameters, expected);
    EXPECT_TRUE(sent.empty());  // the window itself talks to no device
    // Saving alone changes nothing in the control: only the next run moves the stored values into
    // Regelung and sends "failsafe", so 3400.9 becomes 3400 here.
    NextRun();
    EXPECT_EQ(Regelung.initBilanz, 3400);
    EXPECT_EQ(Regelung.Ladebilanz, -150);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, "failsafe");
}

TEST_F(SetupRegelungTest, CancelChangesNothingAndSendsNothing) {
    const std::string before = ReadFileBytes("Config.cfg");
    // Keeps a copy of the static config, so any change Cancel might make to the in-memory settings
    // would show up as a difference.
    const OrventoFrame::CONFIG config = OrventoFrame::config;
    DialogDriver<SetupRegelung> driver([](SetupRegelung& d) {
        TypeInto(d.m_initBilanz, "5");
        TypeInto(d.m_failsafeTimeout, "0");
        ClickOn(d.m_sunOnly);
        ClickOn(d.Button2);
    });
    OpenRegelung();
    EXPECT_EQ(driver.opened, 1);
    EXPECT_EQ(ReadFileBytes("Config.cfg"), before);
    EXPECT_EQ(OrventoFrame::config.S_initBilanz, config.S_initBilanz);
    EXPECT_EQ(OrventoFrame::config.S_nurSonne, "1");
    NextRun();
    // Nothing was saved, so the next run keeps the fractional 3400.9 from the original load
    // instead of the dialog's 3400.
    EXPECT_DOUBLE_EQ(Regelung.initBilanz, 3400.9);
    EXPECT_EQ(Regelung.failsafeTimeout, 300);
    EXPECT_TRUE(Regelung.nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxYELLOW);
    EXPECT_TRUE(sent.empty());
}

TEST_F(SetupRegelungTest, TypedTextsAreStoredAsTypedAndConvertedByTheirLeadingNumber) {
    DialogDriver<SetupRegelung> driver([](SetupRegelung& d) {
        // The dialog keeps these texts as typed; only the conversion reads the leading number, so
        // "16 A" becomes 16 and "viel", which has none, becomes 0.
        TypeInto(d.m_maxLeistung, "16 A");
        TypeInto(d.m_failsafeTimeout, "0");
        TypeInto(d.m_failsafeStrom, "8000.7");
        TypeInto(d.m_maxBezug, "viel");
        ClickOn(d.Button1);
    });
    OpenRegelung();

    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);  // the plant's 21 lines and "Vollbild"
    EXPECT_EQ(lines[16], "Maximaler_Bezug_Ladung=viel");
    EXPECT_EQ(lines[18], "MaxLadeStrom=16 A");
    EXPECT_EQ(lines[19], "FailsafeTimeout=0");
    EXPECT_EQ(lines[20], "FailsafeStrom=8000.7");
    NextRun();
    EXPECT_EQ(Regelung.maxLadeStrom, 16);
    EXPECT_EQ(Regelung.maxBezug, 0);

    // The station gets the new failsafe: timeout 0 switches it off.
    ASSERT_EQ(sent.size(), 1u);
    // Recorded when "failsafe" was sent, which shows that Regelung took timeout 0 before the
    // command went out.
    EXPECT_EQ(sent[0].timeout, 0);
    EXPECT_DOUBLE_EQ(sent[0].strom, 8000.7);

    // A restart loads what was stored: "16 A" gives 16.
    Regelung = cRegelung();
    frame->GetConfig();
    EXPECT_EQ(Regelung.maxLadeStrom, 16);
}

TEST_F(SetupRegelungTest, ModeFromTheDialogReplacesTheTimerPictureButKeepsTheTimer) {
    // A running timer shows the green picture; choosing grid-allowed mode in the dialog replaces
    // it with blue but leaves TimerStarted set.
    Session.TimerStarted = true;
    frame->m_Modus->SetBitmap(Sonne_Netz);
    DialogDriver<SetupRegelung> driver([](SetupRegelung& d) {
        ClickOn(d.m_sunOnly);
        EXPECT_FALSE(d.m_sunOnly->GetValue());
        ClickOn(d.Button1);
    });
    OpenRegelung();
    EXPECT_EQ(ReadFileLines("Config.cfg").at(12), "NurSonne=0");
    EXPECT_FALSE(frame->nurSonne);
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);
    NextRun();
    EXPECT_FALSE(Regelung.nurSonne);
    EXPECT_TRUE(Session.TimerStarted);
}

TEST_F(SetupRegelungTest, ExchangeAnswersOnlyTheExactConfigurationKeys) {
    Regelung.nurSonne = false;
    SetupRegelung d(frame);
    // OnInit is called directly, so the fields are filled without showing the dialog and Exchange
    // can be asked key by key.
    d.OnInit();
    const wxString none = "keine Daten vom Dialog";
    const struct {
        wxString key;
        wxString value;
    } cases[] = {
        {"NurSonne", "0"},
        {wxString::FromUTF8("Startüberschuss"), "3400"},
        {"Netz_bei_Ladung", "-150"},
        {"max_Speicher_Entladung", "0"},
        {"Maximaler_Bezug_Ladung", "250"},
        {"TimerBezugLaden", "45"},
        {"MaxLadeStrom", "16000"},
        {"FailsafeTimeout", "300"},
        {"FailsafeStrom", "7000"},
        {"Startuberschuss", none},
        {"Startueberschuss", none},
        {"nursonne", none},
        {"MaxLadeStrom ", none},
        {"", none},
    };
    // Only the nine exact keys get a value. The ASCII spellings, a different case, a trailing
    // blank and the empty key all get the fallback text.
    for (const auto& c : cases) EXPECT_EQ(d.Exchange(c.key), c.value) << c.key;
}

// A current is flagged when its leading number is below 6000 mA, so "16" is flagged and "6000mA"
// is not. With nullErlaubt, 0 is accepted, and text without a number then counts as 0 too ("abc"
// passes). Without it, "abc" is flagged. Blank text is never flagged.
TEST(StromZuKlein, CurrentsBelowSixAmperesAreFlagged) {
    const struct {
        const char* text;
        bool nullErlaubt, flagged;
    } cases[] = {
        {"16", false, true},      {"16 A", false, true},   {"5999.9", false, true},
        {"6000", false, false},   {"32000", false, false}, {"0", false, true},
        {"0", true, false},       {"-1", true, true},      {"100", true, true},
        {"abc", false, true},     {"abc", true, false},    {"", false, false},
        {"  ", true, false},      {"6000mA", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StromZuKlein(c.text, c.nullErlaubt), c.flagged)
            << '"' << c.text << '"' << (c.nullErlaubt ? " failsafe" : "");
}

TEST_F(SetupRegelungTest, LabelsNameTheirUnitsAndLowCurrentsGetAHintThatDoesNotBlock) {
    DialogDriver<SetupRegelung> driver([](SetupRegelung& d) {
        const struct {
            wxStaticText* label;
            wxWindow* field;
            const char* unit;
        } rows[] = {
            {d.StaticText2, d.m_initBilanz, "(W)"},
            {d.StaticText12, d.m_maxSpeicherEntladung, "(W)"},
            {d.StaticText3, d.m_Ladebilanz, "(W)"},
            {d.StaticText4, d.m_maxBezug, "(W)"},
            {d.StaticText6, d.m_maxLeistung, "(mA)"},
            {d.StaticText9, d.m_failsafeTimeout, "(s)"},
            {d.StaticText10, d.m_failsafeStrom, "(mA)"},
        };
        for (const auto& r : rows) {
            EXPECT_TRUE(r.label->GetLabel().Contains(r.unit)) << r.label->GetLabel();
            // Each label must end at or before its field's left edge and stay inside the dialog,
            // so a longer unit text cannot push into the input.
            EXPECT_LE(r.label->GetRect().GetRight(), r.field->GetRect().GetLeft())
                << r.label->GetLabel() << " reaches into its field";
            EXPECT_GE(r.label->GetRect().GetLeft(), 0);
        }
        EXPECT_EQ(d.StaticText7->GetLabel(), "min");

        // Presets 16000 and 7000: no hint.
        EXPECT_FALSE(d.m_maxLeistungHinweis->IsShown());
        EXPECT_FALSE(d.m_failsafeStromHinweis->IsShown());
        // The hint updates as the user types, without waiting for OK: "16" falls below 6000 mA,
        // while a failsafe of "0" is allowed.
        TypeInto(d.m_maxLeistung, "16");
        TypeInto(d.m_failsafeStrom, "0");
        EXPECT_TRUE(d.m_maxLeistungHinweis->IsShown());
        EXPECT_FALSE(d.m_failsafeStromHinweis->IsShown());  // 0: the station's own fallback
        EXPECT_EQ(d.m_maxLeistungHinweis->GetForegroundColour(), *wxRED);
        EXPECT_FALSE(d.m_maxLeistungHinweis->GetRect().Intersects(d.m_maxLeistung->GetRect()));
        TypeInto(d.m_failsafeStrom, "600");
        EXPECT_TRUE(d.m_failsafeStromHinweis->IsShown());
        // The screenshot is taken while the failsafe hint is visible.
        SaveShot(d, "SetupRegelung");
        TypeInto(d.m_failsafeStrom, "6000");
        EXPECT_FALSE(d.m_failsafeStromHinweis->IsShown());
        // A low current only shows a hint; OK stays enabled and the value "16" is saved as typed.
        EXPECT_TRUE(d.Button1->IsEnabled());
        ClickOn(d.Button1);
    });
    OpenRegelung();
    ASSERT_EQ(driver.opened, 1);
    EXPECT_EQ(ReadFileLines("Config.cfg").at(18), "MaxLadeStrom=16");
    NextRun();
    EXPECT_EQ(Regelung.maxLadeStrom, 16);
}

// Reopened before the control's next run, the dialog shows what the user chose last (a mode
// click, the previous OK), never the older values of the control's last snapshot, so OK does
// not write them back.
TEST_F(SetupRegelungTest, OpensWithTheWindowsOwnLatestChoices) {
    // Clicking the mode picture changes only the frame's nurSonne; Regelung keeps sun-only until
    // the next run, which the asserts below confirm.
    ClickOn(frame->m_Modus);  // grid allowed, not yet applied by the control
    ASSERT_FALSE(frame->nurSonne);
    ASSERT_TRUE(Regelung.nurSonne);
    DialogDriver<SetupRegelung> first([](SetupRegelung& d) {
        EXPECT_FALSE(d.m_sunOnly->GetValue());
        TypeInto(d.m_maxBezug, "300");
        ClickOn(d.Button1);
    });
    OpenRegelung();
    EXPECT_EQ(first.opened, 1);
    // The second opening must show 300 from the first OK and grid-allowed mode from the click, not
    // Regelung's older values of 250 and sun-only.
    DialogDriver<SetupRegelung> again([](SetupRegelung& d) {
        EXPECT_FALSE(d.m_sunOnly->GetValue());
        EXPECT_EQ(d.m_maxBezug->GetValue(), "300");
        EXPECT_EQ(d.m_timerBezug->GetValue(), "45");
        ClickOn(d.Button1);
    });
    OpenRegelung();
    EXPECT_EQ(again.opened, 1);
    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);  // the plant's 21 lines and "Vollbild"
    EXPECT_EQ(lines[12], "NurSonne=0");
    EXPECT_EQ(lines[16], "Maximaler_Bezug_Ladung=300");
    NextRun();
    EXPECT_FALSE(Regelung.nurSonne);
    EXPECT_EQ(Regelung.maxBezug, 300);
    // After the run, the picture still shows grid-allowed mode as set by the click and confirmed
    // by both OKs.
    EXPECT_EQ(ShownColour(frame->m_Modus), *wxBLUE);
}
