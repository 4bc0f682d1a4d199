// The control parameters of "Config.cfg": empty lines load their start values, "NurSonne"
// ignores surrounding blanks, and the hardware setup fills what it does not edit.
#include "ConfigLines.h"
#include "DialogDriver.h"
#include "Globals.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "SetupDlg.h"
#include "TestSupport.h"
#include <memory>

namespace {
// The device lines of a complete file; the nine parameter lines follow in each test.
const char* const kDevices =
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
    "WallboxZaehlerIp=127.0.0.4\n";

const char* const kKeys[9] = {"NurSonne",           "Startüberschuss",
                              "Netz_bei_Ladung",    "max_Speicher_Entladung",
                              "Maximaler_Bezug_Ladung", "TimerBezugLaden",
                              "MaxLadeStrom",       "FailsafeTimeout",
                              "FailsafeStrom"};

std::string ParameterLines(const std::vector<std::string>& values) {
    std::string lines;
    for (size_t k = 0; k < 9; ++k) lines += std::string(kKeys[k]) + "=" + values[k] + "\n";
    return lines;
}

// The nine values the control holds, "NurSonne" as 1 or 0.
std::vector<double> Held() {
    return {Regelung.nurSonne ? 1.0 : 0.0, Regelung.initBilanz,    Regelung.Ladebilanz,
            Regelung.maxSpeicherEntladung,  Regelung.maxBezug,      Regelung.timerBezug,
            Regelung.maxLadeStrom,          Regelung.failsafeTimeout, Regelung.failsafeStrom};
}

const std::vector<double> kStart = {0, 3400, 100, 0, 200, 30, 32000, 600, 6000};

class ControlParametersTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        frame = std::make_unique<OrventoFrame>(nullptr);
    }
    void TearDown() override {
        frame.reset();
        ScratchDirTest::TearDown();
    }
    // Loads a file with these parameter values after spoiling every control value.
    void Load(const std::vector<std::string>& values) {
        Regelung.nurSonne = true;
        for (const ControlParameter& p : kControlParameters) Regelung.*(p.value) = -1;
        WriteFileBytes("Config.cfg", kDevices + ParameterLines(values));
        ASSERT_TRUE(frame->GetConfig().status);
    }
    std::unique_ptr<OrventoFrame> frame;
};
}  // namespace

TEST_F(ControlParametersTest, EmptyLinesLoadTheStartValues) {
    Load({"", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(Held(), kStart);
    Load({" ", "  ", "\t", " ", " ", " ", " ", " ", " "});
    EXPECT_EQ(Held(), kStart);
}

TEST_F(ControlParametersTest, WrittenValuesLoadAsBeforeAndZeroStaysZero) {
    Load({"1", "3500", "150", "2000", "250", "45", "16000", "300", "7000"});
    EXPECT_EQ(Held(), (std::vector<double>{1, 3500, 150, 2000, 250, 45, 16000, 300, 7000}));
    Load({"0", "0", "0", "0", "0", "0", "0", "0", "0"});
    EXPECT_EQ(Held(), (std::vector<double>(9, 0)));
    Load({"0", "abc", "x", "-", "0x1A", "", "16 A", "", "8000.7"});
    EXPECT_EQ(Held(), (std::vector<double>{0, 0, 0, 0, 0, 30, 16, 600, 8000.7}));
}

TEST_F(ControlParametersTest, NurSonneIgnoresSurroundingBlanksAndACarriageReturn) {
    const struct {
        const char* text;
        bool on;
    } cases[] = {{"1", true},   {"1 ", true},  {" 1", true},  {"1\r", true}, {"\t1 \r", true},
                 {"0", false},  {"", false},   {"01", false}, {"1x", false}, {"true", false},
                 {"1 1", false}, {"+1", false}};
    for (const auto& c : cases) {
        OrventoFrame::config.S_nurSonne = c.text;
        Regelung.nurSonne = !c.on;
        ConvertControlParameters(OrventoFrame::config);
        EXPECT_EQ(Regelung.nurSonne, c.on) << '"' << c.text << '"';
    }
    // Through the file too, where an editor left a blank behind the 1.
    Load({"1 ", "", "", "", "", "", "", "", ""});
    EXPECT_TRUE(Regelung.nurSonne);
}

TEST_F(ControlParametersTest, FillingTakesTheHeldValuesOnlyWhereTheTextIsEmpty) {
    OrventoFrame::CONFIG c;
    c.S_initBilanz = "3400.9";  // stays as the user wrote it
    c.S_maxLadeStrom = "16 A";
    c.S_failsafeStrom = "  ";
    Regelung.nurSonne = true;
    Regelung.Ladebilanz = -150.7;
    Regelung.maxLadeStrom = 10000;
    Regelung.failsafeStrom = 8000.5;
    FillEmptyControlParameters(c);
    EXPECT_EQ(c.S_nurSonne, "1");
    EXPECT_EQ(c.S_initBilanz, "3400.9");
    EXPECT_EQ(c.S_Ladebilanz, "-150");  // a whole number, as the control setup shows it
    EXPECT_EQ(c.S_maxLadeStrom, "16 A");
    EXPECT_EQ(c.S_timerBezug, "30");
    EXPECT_EQ(c.S_failsafeTimeout, "600");
    EXPECT_EQ(c.S_failsafeStrom, "8000");
    EXPECT_TRUE(c.S_Wallbox.empty());  // device fields are not touched
}

namespace {
class FirstStartTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        NET::commandHook = [](const wxString&) { return 0; };  // nothing reaches a station
        frame = new OrventoFrame(nullptr);
        frame->Show();
        PumpEvents(20);
    }
    void TearDown() override {
        delete frame;
        ScratchDirTest::TearDown();
    }
    OrventoFrame* frame = nullptr;
};
}  // namespace

TEST_F(FirstStartTest, HardwareSetupAloneStoresParametersThatLoadAsTheStartValues) {
    ASSERT_FALSE(frame->GetConfig().status);
    DialogDriver<SetupDlg> driver([](SetupDlg& d) {
        for (wxTextCtrl* ip : {d.m_SetupWechselrichterIp, d.m_SetupWallboxIp,
                               d.m_SetupSolarzaehlerIp, d.m_SetupHauszaehlerIp,
                               d.m_SetupNetzzaehlerIp, d.m_SetupWallboxzaehlerIp})
            TypeInto(ip, "127.0.0.2");
        ClickOn(d.Button1);
    });
    wxCommandEvent menu(wxEVT_COMMAND_MENU_SELECTED, OrventoFrame::ID_MenuHardware);
    frame->ProcessWindowEvent(menu);
    ASSERT_EQ(driver.opened, 1);

    // The next start: the control would never charge with "MaxLadeStrom" 0, and "FailsafeTimeout"
    // 0 would switch the station's failsafe off.
    ResetGlobals();
    NET::commandHook = [](const wxString&) { return 0; };
    Regelung.maxLadeStrom = Regelung.failsafeTimeout = -1;
    ASSERT_TRUE(frame->GetConfig().status);
    EXPECT_EQ(Held(), kStart);
    const std::vector<std::string> lines = ReadFileLines("Config.cfg");
    ASSERT_EQ(lines.size(), 22u);  // the plant's 21 lines and "Vollbild"
    EXPECT_EQ(lines[18], "MaxLadeStrom=32000");
    EXPECT_EQ(lines[19], "FailsafeTimeout=600");
}
