// Tests of the device facade: read dispatch by device name and the station command vocabulary.
#include "Clock.h"
#include "Globals.h"
#include "KebaPacing.h"
#include "KebaPeer.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"

namespace {
const wxString kNone = "Nicht vorhanden", kS10 = "S10 E3DC", kKeba = "KEBA P30",
               kPhoenix = "Phoenix Contact IEC61851-1";

std::string SimAddress(int n) {
    return "127.79." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(n);
}

KebaPeer::Answer Always(std::optional<std::string> answer) {
    return [answer](const std::string&) { return answer; };
}

// The request frames a Modbus device of the simulator received since the last question.
std::string Frames(SimulatorProcess& sim, const std::string& device) {
    return sim.Command(device + " frames");
}

// The program's clock is pinned and moves only by the station's pauses: nothing sleeps.
class NETTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        Clock::SetMonoForTesting([this] { return mono; });
        KebaPacing::SetSleeperForTesting([this](int64_t ms) { mono += ms; });
    }
    int64_t mono = 1000000;  // ms
    void UseStation(const wxString& device, const std::string& ip) {
        Anlagenkonfig.S_Wallbox = device;
        Anlagenkonfig.S_WallboxIp = ip;
    }
    NET net;
};

// A simulator with a storage system and a charge controller, the plant frozen and pinned.
class NETDeviceTest : public NETTest {
protected:
    void SetUp() override {
        NETTest::SetUp();
        s10 = SimAddress(1);
        phoenix = SimAddress(2);
        sim = std::make_unique<SimulatorProcess>(std::vector<std::string>{
            "--s10", s10, "--phoenix", phoenix, "--speed", "0", "--set", "plant solar 4000",
            "--set", "plant house 700", "--set", "plant battery 1000"});
        ASSERT_TRUE(sim->ready()) << sim->ErrorOutput();
        Frames(*sim, "s10");
    }
    std::string s10, phoenix;
    std::unique_ptr<SimulatorProcess> sim;
};
}  // namespace

TEST_F(NETDeviceTest, PlantRolesDispatchByDeviceName) {
    using Read = int32_t (NET::*)(wxString, wxString);
    const Read roles[] = {&NET::ReadSolar, &NET::ReadHaus, &NET::ReadSpeicher, &NET::ReadNetz};
    const struct {
        wxString device;
        int32_t result;
    } cases[] = {{kNone, -10}, {kKeba, -1}, {kPhoenix, -1}, {"", -1}, {"s10 e3dc", -1},
                 {"S10 E3DC ", -1}};
    for (const Read role : roles) {
        for (const auto& c : cases) {
            EXPECT_EQ((net.*role)(c.device, s10), c.result) << c.device;
        }
        EXPECT_EQ(Frames(*sim, "s10"), "ok");  // none of these touched the storage system
    }
    // Whichever role asks, the storage reader reads and stores all of its values.
    for (const Read role : roles) {
        ResetGlobals();
        ASSERT_EQ((net.*role)(kS10, s10), 0);
        EXPECT_EQ(Solar.Leistung, 4000);
        EXPECT_EQ(Haus.Leistung, 700);
        EXPECT_EQ(Speicher.Leistung, 1000);
        EXPECT_EQ(Netz.Leistung, 700 + 1000 - 4000);
    }
}

TEST_F(NETDeviceTest, StationRoleDispatchByDeviceName) {
    WallboxV.Status = 77;
    EXPECT_EQ(net.ReadWallbox(kNone, s10), -10);
    EXPECT_EQ(net.ReadWallbox("", s10), -10);
    EXPECT_EQ(net.ReadWallbox("KEBA-P30", s10), -10);
    EXPECT_EQ(Frames(*sim, "s10"), "ok");
    EXPECT_EQ(WallboxV.Status, 77);

    // The storage system in the station's role: its values are read, the station untouched.
    EXPECT_EQ(net.ReadWallbox(kS10, s10), 0);
    EXPECT_EQ(Solar.Leistung, 4000);
    EXPECT_EQ(WallboxV.Status, 77);

    KebaPeer silent(21, Always(std::nullopt));
    ASSERT_TRUE(silent.Ready());
    EXPECT_EQ(net.ReadWallbox(kKeba, silent.address), -8);
    EXPECT_EQ(WallboxV.Status, -8);
    // Asked twice: one lost datagram must not cost a station that answered its reading.
    EXPECT_EQ(silent.Received(), (std::vector<std::string>{"report 1", "report 1"}));

    EXPECT_EQ(net.ReadWallbox(kPhoenix, phoenix), 0);
    EXPECT_EQ(WallboxV.Status, 0);
    EXPECT_EQ(net.ReadWallbox(kPhoenix, SimAddress(3)), -8);  // nobody there
    EXPECT_EQ(WallboxV.Status, -8);
}

TEST_F(NETDeviceTest, TheControllerReadMarksThePhasesOfTheVehicle) {
    const struct {
        double phasen;
        double strom2, strom3;
    } cases[] = {{1, 5, 5}, {2, 1001, 5}, {3, 1001, 1001}, {0, 5, 5}};
    for (const auto& c : cases) {
        WallboxV = WallboxAnlage();
        WallboxV.Spannung1 = WallboxV.Spannung2 = WallboxV.Spannung3 = 5;
        WallboxV.Strom1 = WallboxV.Strom2 = WallboxV.Strom3 = 5;
        Auto.Daten.Phasen = c.phasen;
        ASSERT_EQ(net.ReadWallbox(kPhoenix, phoenix), 0);
        EXPECT_EQ(WallboxV.Spannung1, 230.0);
        EXPECT_EQ(WallboxV.Spannung2, 230.0);
        EXPECT_EQ(WallboxV.Spannung3, 230.0);
        EXPECT_EQ(WallboxV.Strom1, 1001.0);
        EXPECT_EQ(WallboxV.Strom2, c.strom2) << c.phasen;
        EXPECT_EQ(WallboxV.Strom3, c.strom3) << c.phasen;
    }
}

TEST_F(NETDeviceTest, CommandsToTheChargeController) {
    UseStation(kPhoenix, phoenix);
    Frames(*sim, "phoenix");
    // Write requests: transaction 1, length 6, unit 180, function, address, value.
    const struct {
        wxString cmd;
        int32_t result;
        std::string frames;
    } cases[] = {
        {"enable", 0, "ok 000100000006B4050190FF00"},       // coil 400 on
        {"freigeben 6000", 0, "ok 000100000006B406012C0006"},  // register 300 := 6 A
        {"freigeben 16999", 0, "ok 000100000006B406012C0010"},
        {"disable", 0, "ok 000100000006B40501900000"},      // coil 400 off
        {"failsafe", -9, "ok"},
        {"Anzeige Sonne?", -9, "ok"},
        {"Start", -9, "ok"},
        {"Stop", -9, "ok"},
        {"enable ", -9, "ok"},
        {"", -9, "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net.SendCMDWallbox(c.cmd), c.result) << c.cmd;
        EXPECT_EQ(Frames(*sim, "phoenix"), c.frames) << c.cmd;
    }
    const std::string status = sim->Command("phoenix status");
    EXPECT_NE(status.find(" pwm 16 enable 0 "), std::string::npos) << status;
}

TEST_F(NETDeviceTest, TheStorageSystemAsStationTakesNoCommand) {
    UseStation(kS10, s10);
    for (const wxString cmd : {"enable", "disable", "failsafe", "Anzeige Online",
                               "freigeben 6000", "Start", "Stop", "other"}) {
        EXPECT_EQ(net.SendCMDWallbox(cmd), -9) << cmd;
    }
    EXPECT_EQ(Frames(*sim, "s10"), "ok");
}

TEST_F(NETTest, CommandsToTheKebaStationByteForByte) {
    KebaPeer station(22, Always("TCH-OK :done"));
    ASSERT_TRUE(station.Ready());
    UseStation(kKeba, station.address);
    Regelung.failsafeTimeout = 600.9;  // truncated to whole numbers
    Regelung.failsafeStrom = 6000;
    const struct {
        wxString cmd;
        std::optional<std::string> wire;  // none: nothing goes out
    } cases[] = {
        {"enable", "ena 1"},
        // Releases are timed ("currtime" for the station's guide), taken after 1 s.
        {"freigeben 6000", "currtime 6000 1"},
        {"freigeben 16000", "currtime 16000 1"},
        {"freigeben  7000 ", "currtime 7000 1"},
        {"disable", "ena 0"},
        {"failsafe", "failsafe 600 6000  0"},
        {"failsafe with anything", "failsafe 600 6000  0"},
        {"Anzeige Online", "display 0 1 300 0  Online"},
        {"Anzeige Notstrom!", "display 0 1 300 0  Notstrom!"},
        {"Anzeige", "display 0 1 300 0 "},
        {"freigeben 8000", std::nullopt},  // no "currtime" after "ena 0": it ends a disable
        {"Start", "start 6de9e5a97615663795"},
        {"Starten", "start 6de9e5a97615663795"},
        {"Stop", "stop 6de9e5a97615663795"},
        {"Stopp", "stop 6de9e5a97615663795"},
        {"start", ""},
        {"enable ", ""},
        {"Enable", ""},
        {"", ""},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(net.SendCMDWallboxAlways(c.cmd), 0) << c.cmd;
        if (c.wire) expected.push_back(*c.wire);
    }
    EXPECT_EQ(station.Received(), expected);

    Regelung.failsafeTimeout = 0;  // as the program sends it when it closes
    Regelung.failsafeStrom = -7000.5;
    EXPECT_EQ(net.SendCMDWallbox("failsafe"), 0);
    EXPECT_EQ(station.Received().back(), "failsafe 0 -7000  0");
    // Without "Always" a value the station holds is not sent again.
    mono += 10000;
    for (const char* held : {"failsafe", "freigeben 16000", "disable", "Anzeige"})
        EXPECT_EQ(net.SendCMDWallbox(held), 0) << held;
    EXPECT_EQ(station.Received().size(), expected.size() + 1);
}

TEST_F(NETTest, KebaAnswersMapToStatusCodes) {
    const struct {
        std::optional<std::string> answer;
        int32_t result;
    } cases[] = {
        {"TCH-OK :done", 0},
        {"TCH-OK :done\n", 0},
        {"TCH-ERR:unknown command", -7},  // refused: the command failed
        // Not an acknowledgement: dropped, and the window ends with "only other datagrams".
        {"", -7},
        {"-3", -7},
        {"12 volts", -7},
        {"{\n\"State\": 3\n}\n", -7},
        {std::nullopt, -8},  // the transport's "-8"
    };
    int n = 30;
    for (const auto& c : cases) {
        KebaPeer station(n++, Always(c.answer));
        ASSERT_TRUE(station.Ready());
        UseStation(kKeba, station.address);
        EXPECT_EQ(net.SendCMDWallbox("enable"), c.result) << c.answer.value_or("(silence)");
    }
    UseStation(kKeba, "192.168.2.x");
    EXPECT_EQ(net.SendCMDWallbox("enable"), -2);
}

TEST_F(NETTest, StationsWithoutCommandsSendNothing) {
    KebaPeer station(23, Always("TCH-OK :done"));
    ASSERT_TRUE(station.Ready());
    const struct {
        wxString device;
        int32_t result;
    } cases[] = {{kNone, -10}, {"", -9}, {"KEBA", -9}, {"keba p30", -9}};
    for (const auto& c : cases) {
        UseStation(c.device, station.address);
        EXPECT_EQ(net.SendCMDWallbox("enable"), c.result) << c.device;
    }
    EXPECT_TRUE(station.Received().empty());
}
