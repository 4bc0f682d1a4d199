// The whole program against the device simulator: start-up, 31 measurement cycles, shut-down,
// and the last control run, with every datagram the station received checked in order.
#include "Globals.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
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

// The datagrams the station received, without the report requests of the reads.
std::vector<std::string> Commands(SimulatorProcess& sim) {
    const std::string reply = sim.Command("keba datagrams");
    std::vector<std::string> commands;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (c == '"') {
            if (quoted && current.rfind("report", 0) != 0) commands.push_back(current);
            quoted = !quoted;
            current.clear();
        } else if (quoted && c == '\\' && i + 1 < reply.size()) {
            current += reply[++i];
        } else if (quoted) {
            current += c;
        }
    }
    return commands;
}

class ProgramTest : public ScratchDirTest {};

TEST_F(ProgramTest, RunsAgainstTheSimulatedPlantAndLeavesTheStationSafe) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));

    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit();
    frame->m_timer->Stop();  // the test drives the cycles itself
    EXPECT_EQ(Commands(sim), (std::vector<std::string>{"display 0 1 300 0  Online",
                                                       "failsafe 600 6000  0", "ena 0"}));
    for (int cycle = 0; cycle < 31; ++cycle) {
        wxTimerEvent tick(*frame->m_timer);
        frame->OnTimer(tick);
    }
    const std::vector<std::string> during = Commands(sim);
    EXPECT_NE(std::find(during.begin(), during.end(), "ena 1"), during.end());
    EXPECT_NE(std::find(during.begin(), during.end(), "curr  16000"), during.end());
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
    EXPECT_EQ(energy[0].substr(19, 14), " Solar: 8000 N");
    EXPECT_NE(energy[0].find(" Batterie: 0 Haus: 500 Wallbox_P: "), std::string::npos);

    frame.reset();
    EXPECT_EQ(Commands(sim),
              (std::vector<std::string>{"display 0 1 300 0  Offline", "failsafe 0 6000  0",
                                        "ena 1", "stop 6de9e5a97615663795"}));
    Regelung.LetzterLauf();
    const std::vector<std::string> last = Commands(sim);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last[0], "ena 0");
    const std::vector<std::string> summary = ReadFileLines("Session.log");
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_NE(summary[1].find("Session beendet Dauer: "), std::string::npos);
    const std::string events = ReadFileBytes("Event.log");
    EXPECT_LT(events.find("Programm gestartet"), events.find("Fahrzeug verbunden"));
    EXPECT_LT(events.find("Programmende"), events.find("Session beendet"));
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
