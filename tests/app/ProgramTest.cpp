// The whole program against the device simulator: start-up, 31 measurement cycles, shut-down,
// and the last control run, with every datagram the station received checked in order.
#include "Clock.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
const char kS10[] = "127.0.0.61";
const char kKeba[] = "127.0.0.62";

// The quoted, escaped texts of a "keba datagrams" or "keba violations" reply, reports included.
std::vector<std::string> Quoted(const std::string& reply) {
    std::vector<std::string> texts;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (c == '"') {
            if (quoted) texts.push_back(current);
            quoted = !quoted;
            current.clear();
        } else if (quoted && c == '\\' && i + 1 < reply.size()) {
            current += reply[++i];
        } else if (quoted) {
            current += c;
        }
    }
    return texts;
}

// The datagrams the station received, without the report requests of the reads.
std::vector<std::string> Commands(SimulatorProcess& sim) {
    std::vector<std::string> commands;
    for (const std::string& text : Quoted(sim.Command("keba datagrams")))
        if (text.rfind("report", 0) != 0) commands.push_back(text);
    return commands;
}

class ProgramTest : public ScratchDirTest {};

TEST_F(ProgramTest, RunsAgainstTheSimulatedPlantAndLeavesTheStationSafe) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));

    // The cycles 2 s apart on the monotonic clock, as the control thread runs them: the energy
    // record covers a minute of it. They run faster than real time, so the station only logs
    // what breaks its pace; the pace has its own tests.
    ASSERT_EQ(sim.Command("keba strict off"), "ok");
    int64_t mono = 5000000;
    Clock::SetMonoForTesting([&mono] { return mono; });
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit(false);  // the test plays the control thread
    EXPECT_EQ(Commands(sim), (std::vector<std::string>{"display 0 1 300 0  Online",
                                                       "failsafe 600 6000  0", "ena 0"}));
    for (int cycle = 0; cycle < 31; ++cycle) {
        mono += 2000;
        frame->RunCycleHere();
    }
    const std::vector<std::string> during = Commands(sim);
    EXPECT_NE(std::find(during.begin(), during.end(), "ena 1"), during.end());
    EXPECT_NE(std::find(during.begin(), during.end(), "currtime 16000 1"), during.end());
    EXPECT_NE(std::find(during.begin(), during.end(), "start 6de9e5a97615663795"), during.end());
    EXPECT_TRUE(WallboxV.entsperrt);
    // Charging settles on the surplus: 8000 W solar - 500 W house - 100 W reserve on three phases.
    EXPECT_EQ(Session.Summenspannung, 690);
    EXPECT_NEAR(WallboxV.Maxcurrent, 7400 * 1000 / 690, 2);  // whole watts on the wire

    const std::vector<std::string> sessions = ReadFileLines("Session.log");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_NE(sessions[0].find("Session gestartet"), std::string::npos);
    const std::vector<std::string> energy = ReadFileLines("Energy.log");
    ASSERT_EQ(energy.size(), 1u);
    // The house is shown without the car; the grid and the car change once charging starts.
    // The station takes a release 1 s after it arrived, so it may take one between the storage
    // system's read and its own: that cycle's house sample is short by the car's power.
    EXPECT_EQ(energy[0].substr(19, 14), " Solar: 8000 N");
    const size_t house = energy[0].find(" Batterie: 0 Haus: ");
    ASSERT_NE(house, std::string::npos) << energy[0];
    EXPECT_NEAR(std::stoi(energy[0].substr(house + 19)), 500, 7400 / 30 + 1) << energy[0];

    // An hour of charging passes on the plant's clock, so the session has energy to account.
    sim.Command("plant speed 36000");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.Command("plant speed 0");
    mono += 2000;
    frame->RunCycleHere();
    EXPECT_GT(Session.geladeneW, 0);
    Commands(sim);

    frame.reset();
    EXPECT_EQ(Commands(sim),
              (std::vector<std::string>{"display 0 1 300 0  Offline", "failsafe 0 6000  0",
                                        "ena 1", "stop 6de9e5a97615663795"}));
    // The last control run closes the session but leaves the station as the shut-down left it.
    Regelung.LetzterLauf();
    EXPECT_EQ(Commands(sim), std::vector<std::string>{});
    const std::vector<std::string> summary = ReadFileLines("Session.log");
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_NE(summary[1].find("Session beendet Dauer: "), std::string::npos);
    // The session export has the summary's energy and grid energy (fields 4 and 5 of the row).
    const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> fields;
    std::istringstream row(rows[1]);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_GE(fields.size(), 6u);
    EXPECT_NE(summary[1].find(" Energie: " + fields[3] + " Wh Netzbezug: " + fields[4] + " Wh"),
              std::string::npos) << rows[1];
    const std::string events = ReadFileBytes("Event.log");
    EXPECT_LT(events.find("Programm gestartet"), events.find("Fahrzeug verbunden"));
    EXPECT_LT(events.find("Programmende"), events.find("Session beendet"));
}

// Runs the measurement cycles 2 s apart on the program's clock, as the timer does.
class Cycles {
public:
    Cycles(OrventoFrame& frame, int32_t& now) : frame(frame), now(now) {}
    void Run(int count) {
        for (int i = 0; i < count; ++i) {
            now += 2;
            frame.RunCycleHere();
        }
    }

private:
    OrventoFrame& frame;
    int32_t& now;  // the program's clock, s
};

size_t CountStartingWith(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::count_if(commands.begin(), commands.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// A sunny plant, frozen in time, with a car plugged into the station: 8000 W of solar,
// 500 W of house load, the battery idle.
std::vector<std::string> SunnyPlantWithCar(const std::string& s10, const std::string& keba) {
    return {"--s10", s10, "--keba", keba, "--speed", "0", "--set", "plant solar 8000",
            "--set", "plant house 500", "--set", "plant battery 0", "--set", "keba car plugged"};
}

// The charge controller counts no energy of its own: a session behind it carries the energy
// the control integrates from the car's power, in the summary and in Sessions.csv.
TEST_F(ProgramTest, APhoenixSessionCarriesItsEnergy) {
    SimulatorProcess sim({"--s10", "127.0.0.77", "--phoenix", "127.0.0.78", "--speed", "0",
                          "--set", "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "phoenix car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    std::string config = SimulatedPlantConfig("127.0.0.77", "127.0.0.78");
    const size_t station = config.find("Wallbox=KEBA P30");
    ASSERT_NE(station, std::string::npos);
    config.replace(station, 16, "Wallbox=Phoenix Contact IEC61851-1");
    WriteFileBytes("Config.cfg", config);
    int32_t now = 1796000000;
    Clock::SetForTesting([&now] { return now; });
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    Cycles cycles(*frame, now);
    frame->OnInit(false);  // the test plays the control thread
    cycles.Run(31);  // a minute of charging
    ASSERT_GT(WallboxV.actLeistung, 1000);
    ASSERT_EQ(sim.Command("phoenix car none"), "ok");
    cycles.Run(3);
    const std::vector<std::string> summary = ReadFileLines("Session.log");
    ASSERT_EQ(summary.size(), 2u);
    const size_t at = summary[1].find(" Energie: ");
    ASSERT_NE(at, std::string::npos) << summary[1];
    const int energy = std::stoi(summary[1].substr(at + 10));
    EXPECT_GT(energy, 0) << summary[1];
    EXPECT_NEAR(energy, Session.Ladungcount / 3600, 1);
    const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].find("," + std::to_string(energy) + ","), std::string::npos) << rows[1];
}

// Clouds over the plant in solar-only mode: 20 s of shade every 30 s keep the station charging
// at 6 A, never switched off; a shade that lasts switches it off once, after a minute.
TEST_F(ProgramTest, PassingCloudsLeaveTheStationOn) {
    SimulatorProcess sim(SunnyPlantWithCar("127.0.0.73", "127.0.0.74"));
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    // The cycles run faster than real time here; the station's pace has its own tests.
    ASSERT_EQ(sim.Command("keba strict off"), "ok");
    WriteFileBytes("Config.cfg", SimulatedPlantConfig("127.0.0.73", "127.0.0.74"));
    int32_t now = 1796000000;
    Clock::SetForTesting([&now] { return now; });
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    Cycles cycles(*frame, now);
    frame->OnInit(false);  // the test plays the control thread
    cycles.Run(5);
    ASSERT_TRUE(WallboxV.entsperrt);
    Commands(sim);
    for (int cloud = 0; cloud < 3; ++cloud) {
        ASSERT_EQ(sim.Command("plant solar 1500"), "ok");
        cycles.Run(10);
        ASSERT_EQ(sim.Command("plant solar 8000"), "ok");
        cycles.Run(5);
    }
    EXPECT_EQ(CountStartingWith(Commands(sim), "ena 0"), 0u);
    EXPECT_NE(sim.Command("keba status").find("enable 1"), std::string::npos);
    ASSERT_EQ(sim.Command("plant solar 1500"), "ok");
    cycles.Run(29);  // 58 s of shade
    EXPECT_EQ(CountStartingWith(Commands(sim), "ena 0"), 0u);
    cycles.Run(6);
    EXPECT_EQ(CountStartingWith(Commands(sim), "ena 0"), 1u);
}

// The storage system vanishes in the middle of a solar-only session: 14 cycles still release
// on its last readings, the 15th disables the station, then nothing is sent until readings
// return, and charging resumes through the start rule.
TEST_F(ProgramTest, StorageSystemThatVanishesStopsSolarCharging) {
    SimulatorProcess sim(SunnyPlantWithCar("127.0.0.67", "127.0.0.69"));
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig("127.0.0.67", "127.0.0.69"));
    int32_t now = 1796000000;  // a December 2026 afternoon; outlives the window's shut-down
    Clock::SetForTesting([&now] { return now; });
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    Cycles cycles(*frame, now);
    frame->OnInit(false);  // the test plays the control thread
    cycles.Run(5);
    ASSERT_TRUE(WallboxV.entsperrt);
    Commands(sim);

    ASSERT_EQ(sim.Command("s10 fault blackhole"), "ok");
    // The station holds its release: it is not told it again, and not disabled.
    for (int i = 0; i < 14; ++i) {
        cycles.Run(1);
        ASSERT_EQ(CountStartingWith(Commands(sim), "ena 0"), 0u) << "failed cycle " << i + 1;
    }
    EXPECT_NE(sim.Command("keba status").find("enable 1"), std::string::npos);
    // A failure, not the last value: the storage system is absent by now and tried every 10 s.
    const wxString solarField = frame->StatusBar->GetStatusText(0);
    EXPECT_TRUE(solarField == "Solar: abwesend" || solarField == "Solar: connect?") << solarField;
    cycles.Run(1);
    EXPECT_EQ(Commands(sim), std::vector<std::string>{"ena 0"});
    // After "ena 0" the station hears nothing for 2 s (and the margin): the display waits for
    // a later read.
    cycles.Run(2);
    EXPECT_EQ(Commands(sim), std::vector<std::string>{"display 0 1 300 0  Sonne?"});
    cycles.Run(8);
    EXPECT_EQ(Commands(sim), std::vector<std::string>{});
    EXPECT_FALSE(WallboxV.entsperrt);  // as the station reports it
    EXPECT_NE(sim.Command("keba status").find("enable 0"), std::string::npos);

    // Back with 7500 W of feed-in, above the 3400 W that start charging. The absent storage
    // system is tried again within 10 s (five cycles), and the station is enabled again no
    // sooner than 30 s after its disable.
    ASSERT_EQ(sim.Command("s10 fault none"), "ok");
    std::vector<std::string> resumed;
    for (int i = 0; i < 20 && CountStartingWith(resumed, "ena 1") == 0; ++i) {
        cycles.Run(1);
        const std::vector<std::string> sent = Commands(sim);
        resumed.insert(resumed.end(), sent.begin(), sent.end());
    }
    EXPECT_EQ(CountStartingWith(resumed, "ena 1"), 1u);
    // A release only when it differs from the one the station held before the outage.
    EXPECT_LE(CountStartingWith(resumed, "currtime "), 1u);
    EXPECT_NE(sim.Command("keba status").find("enable 1"), std::string::npos);
    EXPECT_EQ(sim.Command("keba violations"), "ok");
    const std::string events = ReadFileBytes("Event.log");
    const size_t outage = events.find("Keine Netz- und Speicherwerte");
    EXPECT_NE(outage, std::string::npos);
    EXPECT_LT(outage, events.find("Netz- und Speicherwerte wieder vorhanden"));
}

// Runs measurement cycles in real time, one every 2 s as the timer does; the station's rules
// are about real time on the wire.
void RunRealCycles(OrventoFrame& frame, int count) {
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame.RunCycleHere();
        std::this_thread::sleep_until(start + std::chrono::milliseconds(2000));
    }
}

// The station's programming guide on the wire, over half a minute of a session and without a
// car: the simulated station (on the real clock) finds no datagram within 100 ms of another,
// none within 2 s after "ena 0" and no command repeated within 5 s; a refused command is sent
// again; and with a failsafe timeout of 10 s its failsafe never fires, also while no car is
// connected and the control commands nothing.
TEST_F(ProgramTest, TheStationsPaceOnTheWire) {
    SimulatorProcess sim({"--s10", "127.0.0.71", "--keba", "127.0.0.72", "--speed", "1", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    std::string config = SimulatedPlantConfig("127.0.0.71", "127.0.0.72");
    const size_t timeout = config.find("FailsafeTimeout=600");
    ASSERT_NE(timeout, std::string::npos);
    config.replace(timeout, 19, "FailsafeTimeout=10");
    WriteFileBytes("Config.cfg", config);
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit(false);  // the test plays the control thread
    ASSERT_EQ(Regelung.failsafeTimeout, 10);

    RunRealCycles(*frame, 4);
    ASSERT_TRUE(WallboxV.charging);
    std::vector<std::string> charging = Quoted(sim.Command("keba datagrams"));
    // More house load: a new release and a new display text. The display is refused once
    // ("TCH-ERR") and goes out again once 5 s have passed.
    ASSERT_EQ(sim.Command("keba fault refuse command display times 1"), "ok");
    ASSERT_EQ(sim.Command("plant house 1500"), "ok");
    RunRealCycles(*frame, 5);
    const std::vector<std::string> later = Quoted(sim.Command("keba datagrams"));
    const auto refused = std::find_if(later.begin(), later.end(), [](const std::string& d) {
        return d.rfind("display", 0) == 0;
    });
    ASSERT_NE(refused, later.end());
    EXPECT_NE(std::find(refused + 1, later.end(), *refused), later.end()) << *refused;
    std::vector<std::string> currents;
    for (const std::string& d : later)
        if (d.rfind("currtime ", 0) == 0) currents.push_back(d);
    ASSERT_FALSE(currents.empty());
    const std::string current = currents.back().substr(9, currents.back().rfind(' ') - 9);
    EXPECT_NE(sim.Command("keba status").find(" currtime " + current + " max " + current + " "),
              std::string::npos) << currents.back();
    charging.insert(charging.end(), later.begin(), later.end());

    ASSERT_EQ(sim.Command("keba car none"), "ok");
    RunRealCycles(*frame, 7);  // 14 s without a car, longer than the failsafe timeout
    const std::vector<std::string> away = Quoted(sim.Command("keba datagrams"));
    EXPECT_NE(std::find(away.begin(), away.end(), "ena 0"), away.end());
    EXPECT_GE(CountStartingWith(away, "ena "), 3u);  // a disabled station's failsafe hears "ena 0"

    EXPECT_EQ(sim.Command("keba violations"), "ok");
    const std::string status = sim.Command("keba status");
    EXPECT_EQ(status.substr(status.rfind(" fired ")), " fired 0") << status;
    // Reports 2 and 3 each cycle, and little besides.
    EXPECT_LE(charging.size() + away.size(), 16u * 4);
    frame.reset();
}

// Starts the program in the working directory; SIGTERM once ready(), then waits (bounded) for
// its end. The exit status, or -1 when it had to be killed.
int RunAndTerminate(const std::function<bool()>& ready) {
    pid_t child = -1;
    if (!SpawnOwnProgram(&child, ORVENTO_PROGRAM, {}, nullptr)) return -1;
    for (int i = 0; i < 200 && !ready(); ++i)  // at most 10 s
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(child, SIGTERM);
    int status = -1;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

bool Logged(const char* text) {
    return ReadFileBytes("Event.log").find(text) != std::string::npos;
}

// The program itself with a vehicle charging: the station's last commands are those of the
// shut-down, and the last control run at exit still closes and logs the session.
TEST_F(ProgramTest, ExitSendsTheShutDownLastAndClosesTheSession) {
    SimulatorProcess sim(SunnyPlantWithCar("127.0.0.65", "127.0.0.66"));
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig("127.0.0.65", "127.0.0.66"));
    EXPECT_EQ(RunAndTerminate([] { return Logged("Fahrzeug verbunden"); }), 0);

    const std::vector<std::string> commands = Commands(sim);
    const auto offline = std::find(commands.begin(), commands.end(), "display 0 1 300 0  Offline");
    ASSERT_NE(offline, commands.end());
    EXPECT_EQ(std::vector<std::string>(offline, commands.end()),
              (std::vector<std::string>{"display 0 1 300 0  Offline", "failsafe 0 6000  0",
                                        "ena 1", "stop 6de9e5a97615663795"}));
    const std::vector<std::string> sessions = ReadFileLines("Session.log");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_NE(sessions[1].find("Session beendet Dauer: "), std::string::npos);
    const std::string events = ReadFileBytes("Event.log");
    EXPECT_LT(events.find("Programmende"), events.find("Session beendet"));
}

// The program itself, as the system starts and stops it: SIGTERM ends it through the window's
// ordinary close path.
TEST_F(ProgramTest, TerminationSignalRunsTheShutDown) {
    WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    EXPECT_EQ(RunAndTerminate([] { return Logged("Programm gestartet"); }), 0);
    EXPECT_TRUE(Logged("Programmende"));
}

// At first start the hardware setup waits for the user; a stop request cancels it (nothing is
// saved) and the program still ends through its shut-down.
TEST_F(ProgramTest, TerminationSignalDuringTheFirstStartDialogCancelsIt) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunAndTerminate([&] {
                  return std::chrono::steady_clock::now() - start > std::chrono::seconds(3);
              }),
              0);
    EXPECT_FALSE(FileExists("Config.cfg"));
    EXPECT_TRUE(Logged("Programm gestartet"));
    EXPECT_TRUE(Logged("Programmende"));
}
}  // namespace
