// Tests of the simulated KEBA P30 station, driven by the program's own station client.
#include "../devices/KebaPeer.h"
#include "Globals.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "cUDP.h"
#include <regex>
#include <sstream>
#include <thread>

namespace {
std::string StationAddress(int n) {
    return "127.78." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(n);
}

// The quoted, escaped datagrams of a "keba datagrams" reply.
std::vector<std::string> Datagrams(const std::string& reply) {
    std::vector<std::string> result;
    for (size_t i = reply.find('"'); i != std::string::npos && i < reply.size();
         i = reply.find('"', i + 1)) {
        std::string text;
        for (++i; i < reply.size() && reply[i] != '"'; ++i) {
            if (reply[i] == '\\' && reply[i + 1] == 'x') {
                text += char(std::stoi(reply.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else if (reply[i] == '\\') {
                text += reply[++i];
            } else {
                text += reply[i];
            }
        }
        result.push_back(text);
    }
    return result;
}

std::string Text(const wxString& text) { return text.ToStdString(); }

// A simulator with the station (and a storage system) on this test's own addresses, the plant
// frozen and the house load pinned, and the program configured for that station.
class SimKebaTest : public ScratchDirTest {
protected:
    void Start(int n, std::vector<std::string> extra = {}) {
        station = StationAddress(n);
        storage = StationAddress(n + 100);
        std::vector<std::string> options{"--keba", station, "--s10", storage, "--speed", "0",
                                         "--set", "plant house 500"};
        options.insert(options.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimulatorProcess>(options);
        ASSERT_TRUE(sim->ready()) << sim->ErrorOutput();
        Anlagenkonfig.S_Wallbox = "KEBA P30";
        Anlagenkonfig.S_WallboxIp = station;
    }
    int32_t Send(const wxString& cmd) { return NET().SendCMDWallbox(cmd); }
    // Waits (bounded, 3 s) until the station's status holds the piece; the status then.
    std::string AwaitStatus(const std::string& piece) {
        std::string status;
        for (int round = 0; round < 60; ++round) {
            status = sim->Command("keba status");
            if (status.find(piece) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return status;
    }

    std::string station, storage;
    std::unique_ptr<SimulatorProcess> sim;
};
}  // namespace

TEST_F(SimKebaTest, ReportsComeInTheStationsTextFormat) {
    Start(1);
    const std::regex valueLine("\"[^\"]+\": (\"[^\"]*\"|-?[0-9]+)");
    const struct {
        const char* request;
        std::vector<std::string> firstKeys;
    } cases[] = {
        {"report 1", {"ID", "Product", "Serial", "Firmware", "COM-module", "Sec"}},
        {"report 2", {"ID", "State", "Error1", "Error2", "Plug", "AuthON", "Authreq",
                      "Enable sys", "Enable user", "Max curr", "Max curr %", "Curr HW",
                      "Curr user", "Curr FS", "Tmo FS", "Curr timer", "Tmo CT", "Setenergy"}},
        {"report 3", {"ID", "U1", "U2", "U3", "I1", "I2", "I3", "P", "PF", "E pres", "E total"}},
        {"report 100", {"ID", "Session ID", "Curr HW", "E start", "E pres", "started[s]",
                        "ended[s]", "started", "ended", "reason", "RFID tag", "RFID class"}},
    };
    for (const auto& c : cases) {
        const std::string answer = Text(P30.Poll(station, c.request));
        std::vector<std::string> lines;
        std::istringstream in(answer);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_GE(lines.size(), c.firstKeys.size() + 2) << answer;
        EXPECT_EQ(lines.front(), "{");
        EXPECT_EQ(lines.back(), "}");
        EXPECT_EQ(answer.back(), '\n');
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const bool last = i + 2 == lines.size();
            std::string line = lines[i];
            EXPECT_EQ(line.back() == ',', !last) << line;
            if (!last) line.pop_back();
            EXPECT_TRUE(std::regex_match(line, valueLine)) << line;
            if (i - 1 < c.firstKeys.size()) {
                EXPECT_EQ(line.substr(0, line.find(':')), "\"" + c.firstKeys[i - 1] + "\"");
            }
        }
        const std::string id = std::string(c.request).substr(7);
        EXPECT_EQ(lines[1], "\"ID\": \"" + id + "\",");
    }
}

TEST_F(SimKebaTest, TheReleasedCurrentChargesTheCarAndReachesTheStorageFigures) {
    Start(2);
    ASSERT_EQ(NET().ReadWallbox("KEBA P30", station), 0);
    EXPECT_EQ(WallboxV.State, 1);
    EXPECT_TRUE(WallboxV.AutoVerbunden);  // a car is plugged in from the start
    EXPECT_FALSE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.actLeistung, 0);

    EXPECT_EQ(Send("enable"), 0);
    EXPECT_EQ(Send("freigeben 16000"), 0);
    AwaitStatus(" max 16000 ");  // a "currtime" is taken after its delay
    ASSERT_EQ(NET().ReadWallbox("KEBA P30", station), 0);
    EXPECT_EQ(WallboxV.Status, 0);
    EXPECT_EQ(WallboxV.State, 3);
    EXPECT_TRUE(WallboxV.charging);
    EXPECT_TRUE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.Maxcurrent, 16000);
    EXPECT_EQ(WallboxV.Strom1, 16000);
    EXPECT_EQ(WallboxV.Strom3, 16000);
    EXPECT_EQ(WallboxV.Spannung2, 230);
    EXPECT_DOUBLE_EQ(WallboxV.actLeistung, 11040);  // 3 x 230 V x 16 A
    EXPECT_EQ(sim->Command("plant status").find("car 11040") != std::string::npos, true)
        << sim->Command("plant status");
    // The storage system counts the car into the house.
    ASSERT_EQ(NET().ReadHaus("S10 E3DC", storage), 0);
    EXPECT_EQ(Haus.Leistung, 500 + 11040);

    EXPECT_EQ(sim->Command("keba phases 1"), "ok");
    EXPECT_EQ(Send("freigeben 10000"), 0);
    AwaitStatus(" max 10000 ");
    ASSERT_EQ(NET().ReadWallbox("KEBA P30", station), 0);
    EXPECT_DOUBLE_EQ(WallboxV.actLeistung, 2300);
    EXPECT_EQ(WallboxV.Strom2, 0);

    EXPECT_EQ(Send("disable"), 0);
    ASSERT_EQ(NET().ReadWallbox("KEBA P30", station), 0);
    EXPECT_FALSE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.actLeistung, 0);
    ASSERT_EQ(NET().ReadHaus("S10 E3DC", storage), 0);
    EXPECT_EQ(Haus.Leistung, 500);
}

TEST_F(SimKebaTest, EveryCommandIsAcknowledgedRecordedAndApplied) {
    Start(3);
    Regelung.failsafeTimeout = 600;
    Regelung.failsafeStrom = 8000;
    const struct {
        wxString cmd;
        std::string wire;
        std::string status;  // a piece of the station's status afterwards
    } cases[] = {
        {"enable", "ena 1", "enable 1"},
        {"freigeben 6000", "currtime 6000 1", "curr 0 currtime 6000 max 6000 "},
        {"failsafe", "failsafe 600 8000  0", "failsafe 600 8000"},
        {"Anzeige Online", "display 0 1 300 0  Online", "display \"Online\""},
        {"Stop", "stop 6de9e5a97615663795", "user 0"},
        {"Start", "start 6de9e5a97615663795", "user 1"},
        {"disable", "ena 0", "enable 0"},
        {"unknown", "", "enable 0"},
    };
    for (const auto& c : cases) {
        // Each whole, also after "ena 0" and whatever the station holds.
        EXPECT_EQ(NET().SendCMDWallboxAlways(c.cmd), 0) << c.wire;
        EXPECT_EQ(Datagrams(sim->Command("keba datagrams")), std::vector<std::string>{c.wire});
        const std::string status = AwaitStatus(c.status);
        EXPECT_NE(status.find(c.status), std::string::npos) << status;
    }
    ASSERT_EQ(P30.ReadRegister(station), 0);
    EXPECT_EQ(WallboxV.RFID_Tag, "6de9e5a97615663795");
    EXPECT_EQ(WallboxV.currFS, 8000);
    EXPECT_EQ(WallboxV.timoFS, 600);
}

TEST_F(SimKebaTest, WithoutCommandsTheFailsafeCurrentTakesOver) {
    Start(4, {"--set", "plant speed 100"});
    // Like the real station: a timeout of 1 ... 9 s is refused, 0 and 10 ... 600 s are taken.
    for (const int refused : {5, 601}) {
        Regelung.failsafeTimeout = refused;
        ASSERT_EQ(P30.Poll(station, NET::KebaCommand("failsafe")).Left(8), "TCH-ERR:");
        EXPECT_NE(sim->Command("keba status").find("failsafe 0 0 "), std::string::npos);
    }
    Regelung.failsafeTimeout = 10;
    Regelung.failsafeStrom = 6000;
    // The release first: at this speed the pace between two datagrams is 11 s of plant time.
    ASSERT_EQ(Send("freigeben 16000"), 0);
    ASSERT_EQ(Send("failsafe"), 0);
    EXPECT_NE(sim->Command("keba status").find("failsafe 10 6000 "), std::string::npos);
    std::string status;
    for (int round = 0; round < 50; ++round) {  // 10 s of plant time are 100 ms at speed 100
        status = sim->Command("keba status");
        if (status.find("curr 6000") != std::string::npos) break;
        PumpEvents(20);
    }
    // The failsafe current replaces the timed one, which waited for its delay.
    EXPECT_NE(status.find("curr 6000 currtime 0 "), std::string::npos) << status;
    // Once per lapse: 30 s more of plant time without a command fire it no more.
    const std::string fired = status.substr(status.rfind(" fired "));
    PumpEvents(300);
    status = sim->Command("keba status");
    EXPECT_EQ(status.substr(status.rfind(" fired ")), fired);
    EXPECT_NE(fired, " fired 0");
}

TEST_F(SimKebaTest, FaultsOnDemand) {
    Start(5);
    const struct {
        std::string fault;
        int32_t result;
        int requests;   // report requests before the read stopped, second tries included
        bool report1;   // report 1 was copied
    } cases[] = {
        {"silence", -8, 2, false},
        {"late 300", -8, 2, false},  // later than both windows
        {"late 40", 0, 4, true},     // slow, but within the window
        {"garbage", -7, 2, false},
        {"truncated report 2", -7, 2, true},  // its ID came, the rest did not
        {"wrongreport report 3", -7, 4, true},
        {"silence report 100", -8, 5, true},
        {"silence times 1", 0, 5, true},  // the second try gets the answer
        {"none", 0, 4, true},
    };
    for (const auto& c : cases) {
        DeviceWatch::ResetAll();  // each case on a station that answered until now
        P30.ResetForTesting();    // and a first read, which asks all four reports
        ASSERT_EQ(sim->Command("keba fault " + c.fault), "ok");
        WallboxV = WallboxAnlage();
        EXPECT_EQ(P30.ReadRegister(station), c.result) << c.fault;
        EXPECT_EQ(Datagrams(sim->Command("keba datagrams")).size(), size_t(c.requests)) << c.fault;
        EXPECT_EQ(!WallboxV.Product.empty(), c.report1) << c.fault;
        PumpEvents(400);  // a late answer lands outside the next read's window
    }
    // A command gets one try (the same command twice within 5 s is against the station's
    // rules), so "times 1" is used up by the first one.
    ASSERT_EQ(sim->Command("keba fault silence times 1"), "ok");
    // No acknowledgement: nothing ("-8"), or only the status push to a new commander ("-7").
    const wxString first = P30.Poll(station, "display 0 1 300 0  A");
    EXPECT_TRUE(first == "-8" || first == "-7") << first;
    EXPECT_EQ(P30.Poll(station, "display 0 1 300 0  B"), "TCH-OK :done");
    EXPECT_EQ(Datagrams(sim->Command("keba datagrams")).size(), 2u);
    EXPECT_EQ(sim->Command("keba fault sometimes"),
              "error keba: fault none|silence|late|garbage|truncated|wrongreport|refuse");
}

// Whatever port asked, the answer goes to port 7090 of the sender's address.
TEST_F(SimKebaTest, AnswersGoToPort7090OfTheSender) {
    Start(6);
    cUDP listener;
    listener.Listen(station, 7090);
    const int asker = BoundUdp("127.0.0.1", 0, false);
    const sockaddr_in to = LoopbackEndpoint(station, 7090);
    sendto(asker, "report 1", 8, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    EXPECT_EQ(Text(listener.RECEIVE(station, 7090)).rfind("{\n\"ID\": \"1\",\n", 0), 0u);
    pollfd waiting{asker, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 20), 0);  // nothing to the asking port
    close(asker);
}

TEST_F(SimKebaTest, OnlyLoopbackAddressesAreServed) {
    SimulatorProcess refused({"--keba", "192.168.2.255"});
    EXPECT_FALSE(refused.ready());
    EXPECT_EQ(refused.WaitExit(1000), 2);
}

// A station that answers late: within the window the answer counts; later than both tries it
// is no answer, and when it comes it is not taken for the answer to the next request.
TEST_F(SimKebaTest, AnswerDelayAgainstTheWindow) {
    Start(7);
    const struct {
        int delayMs;
        int32_t result;
        size_t requests;
    } cases[] = {
        {60, 0, 4},                                     // a slow round trip: read as usual
        {2 * cUDP::AnswerWindowMs + 50, -8, 2},         // later than both windows
    };
    for (const auto& c : cases) {
        DeviceWatch::ResetAll();
        ASSERT_EQ(sim->Command("keba delay " + std::to_string(c.delayMs)), "ok");
        WallboxV = WallboxAnlage();
        EXPECT_EQ(P30.ReadRegister(station), c.result) << c.delayMs;
        EXPECT_EQ(Datagrams(sim->Command("keba datagrams")).size(), c.requests) << c.delayMs;
    }
    // The two late reports 1 arrive while the next command waits: not its acknowledgement.
    ASSERT_EQ(sim->Command("keba delay 0"), "ok");
    EXPECT_EQ(P30.Poll(station, "ena 1"), "TCH-OK :done");
}

// The station holds its clients to its programming guide: what comes within 100 ms of the
// previous datagram, within 2 s after "ena 0", or repeats a command within 5 s has no effect
// and is logged; with "strict off" it is only logged.
TEST_F(SimKebaTest, DatagramsAgainstThePaceAreIgnoredAndLogged) {
    Start(8);
    const int asker = BoundUdp("127.0.0.1", 0, false);
    const sockaddr_in to = LoopbackEndpoint(station, 7090);
    auto send = [&](const std::string& text, int pauseMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        sendto(asker, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    };
    send("curr 7000", 0);
    send("report 2", 10);    // 10 ms later
    send("curr 8000", 50);   // 50 ms after the ignored one: the gap counts from every arrival
    send("curr 9000", 140);  // taken
    send("curr 7000", 140);  // the same as 330 ms ago
    send("ena 0", 140);
    send("report 2", 1000);  // within the silence
    send("report 3", 1100);  // 2.1 s after "ena 0": taken
    const std::vector<std::string> violations = Datagrams(sim->Command("keba violations"));
    ASSERT_EQ(violations.size(), 4u) << sim->Command("keba datagrams");
    const std::regex expected[] = {std::regex("gap [0-9]+ ms: report 2"),
                                   std::regex("gap [0-9]+ ms: curr 8000"),
                                   std::regex("repeat after [0-9]+ ms: curr 7000"),
                                   std::regex("silence: report 2")};
    for (size_t i = 0; i < violations.size(); ++i)
        EXPECT_TRUE(std::regex_match(violations[i], expected[i])) << violations[i];
    const std::string status = sim->Command("keba status");
    EXPECT_NE(status.find("enable 0 user 1 curr 9000 "), std::string::npos) << status;

    ASSERT_EQ(sim->Command("keba strict off"), "ok");
    send("curr 6000", 200);
    send("curr 6000", 10);
    EXPECT_EQ(Datagrams(sim->Command("keba violations")).size(), 1u);
    EXPECT_NE(sim->Command("keba status").find("curr 6000 "), std::string::npos);
    close(asker);
}

// "refuse" answers a command with "TCH-ERR" and does not apply it: the command failed. With
// "command" only datagrams of that word are refused.
TEST_F(SimKebaTest, ARefusedCommandFails) {
    Start(9);
    ASSERT_EQ(sim->Command("keba fault refuse command display times 1"), "ok");
    ASSERT_EQ(NET().ReadWallbox("KEBA P30", station), 0);  // reports are never refused
    EXPECT_EQ(Send("enable"), 0);
    EXPECT_EQ(Send("Anzeige A"), KEBAP30::Refused);
    EXPECT_NE(sim->Command("keba status").find("display \"\" "), std::string::npos);
    EXPECT_EQ(Send("Anzeige B"), 0);
    EXPECT_NE(sim->Command("keba status").find("display \"B\" "), std::string::npos);
}

// The station's timed current, sent as the program's client never would, so every rule shows:
// taken after its delay, it ends the disable the station starts in; a newer one replaces one
// still waiting; report 2 shows it and the time left; unplugging drops it; values out of range
// are refused. Old firmware refuses the command altogether.
TEST_F(SimKebaTest, ATimedCurrentIsTakenAfterItsDelayAndDroppedWithTheCar) {
    Start(10);
    auto send = [&](const std::string& text) { return Text(P30.Poll(station, text)); };
    EXPECT_EQ(send("currtime 10000 2"), "TCH-OK :done");
    EXPECT_NE(sim->Command("keba status").find("enable 0 user 1 curr 0 currtime 0 max 0 "),
              std::string::npos);
    KEBAP30 parser;
    const wxArrayString report = parser.ParseReport(send("report 2"));
    ASSERT_GE(report.size(), 17u);
    EXPECT_EQ(std::stoi(Text(report[15])), 10000);  // Curr timer
    EXPECT_EQ(std::stoi(Text(report[16])), 2);      // Tmo CT, s
    EXPECT_EQ(send("currtime 12000 1"), "TCH-OK :done");  // replaces the waiting one
    std::string status = AwaitStatus(" max 12000 ");
    EXPECT_NE(status.find("state 3 plug 7 enable 1 user 1 curr 0 currtime 12000 max 12000 "),
              std::string::npos) << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first one's delay
    EXPECT_NE(sim->Command("keba status").find(" max 12000 "), std::string::npos);

    ASSERT_EQ(sim->Command("keba car none"), "ok");
    ASSERT_EQ(sim->Command("keba car plugged"), "ok");
    status = sim->Command("keba status");
    EXPECT_NE(status.find("state 2 plug 7 enable 1 user 1 curr 0 currtime 0 max 0 "),
              std::string::npos) << status;

    for (const char* refused : {"currtime 5000 1", "currtime 64000 1", "currtime 7000",
                                "currtime 7000 -1"})
        EXPECT_EQ(send(refused).rfind("TCH-ERR:", 0), 0u) << refused;
    ASSERT_EQ(sim->Command("keba firmware old"), "ok");
    EXPECT_EQ(send("currtime 7000 0"), "TCH-ERR:unknown command\n");
    EXPECT_NE(sim->Command("keba status").find(" currtime 0 max 0 "), std::string::npos);
}

// Firmware that refuses "currtime": the program sends "curr" from then on, and says so once.
TEST_F(SimKebaTest, OldFirmwareGetsPermanentReleases) {
    Start(11, {"--set", "keba firmware old"});
    EXPECT_EQ(Send("enable"), 0);
    EXPECT_EQ(Send("freigeben 7000"), 0);
    EXPECT_NE(sim->Command("keba status").find(" curr 7000 currtime 0 max 7000 "),
              std::string::npos);
    EXPECT_EQ(Datagrams(sim->Command("keba datagrams")),
              (std::vector<std::string>{"ena 1", "currtime 7000 1", "curr  7000"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Send("freigeben 8000"), 0);
    EXPECT_EQ(Datagrams(sim->Command("keba datagrams")), std::vector<std::string>{"curr  8000"});
    EXPECT_EQ(ReadFileLines("Error.log").size(), 1u);
}
