// SIGTERM while a plain message box is open (About): the box closes, the station's last
// commands are those of the shut-down, and the program ends within 3 s.
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <wx/uiaction.h>

namespace {
const char kS10[] = "127.0.0.95";
const char kKeba[] = "127.0.0.96";

// The names of the windows on the display (xwininfo from x11-utils).
std::string Windows() {
    std::string text;
    FILE* list = popen("xwininfo -root -tree 2>/dev/null", "r");
    if (!list) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, list)) > 0) text.append(buffer, n);
    pclose(list);
    return text;
}

// The quoted, escaped texts of a "keba datagrams" reply without the report requests.
std::vector<std::string> Commands(SimulatorProcess& sim) {
    std::vector<std::string> texts;
    const std::string reply = sim.Command("keba datagrams");
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (c == '"') {
            if (quoted && current.rfind("report", 0) != 0) texts.push_back(current);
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

class QuickExitTest : public ScratchDirTest {};

TEST_F(QuickExitTest, AnOpenAboutBoxClosesAndTheProgramEndsWithinThreeSeconds) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    ProgramProcess program;
    ASSERT_TRUE(ProgramProcess::WaitFor(
        [] { return ReadFileBytes("Event.log").find("Programm gestartet") != std::string::npos; },
        15000)) << program.ErrorOutput();
    ASSERT_TRUE(ProgramProcess::WaitFor(
        [] { return Windows().find("\"Pellumo\"") != std::string::npos; }, 5000));

    // F1 over the main window, as the user opens "About".
    wxUIActionSimulator user;
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        user.MouseMove(400, 300);
        PumpEvents(50);
        user.MouseClick();
        PumpEvents(50);
        user.Char(WXK_F1);
        open = ProgramProcess::WaitFor(
            [] { return Windows().find("\"Welcome to...\"") != std::string::npos; }, 3000);
    }
    ASSERT_TRUE(open) << Windows();
    Commands(sim);

    const auto start = std::chrono::steady_clock::now();
    kill(program.pid(), SIGTERM);
    const int exitCode = program.WaitExit(5000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(exitCode, 0) << program.ErrorOutput();
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(Commands(sim),
              (std::vector<std::string>{"display 0 1 300 0  Offline", "failsafe 0 6000  0",
                                        "ena 1", "stop 6de9e5a97615663795"}));
    EXPECT_NE(ReadFileBytes("Event.log").find("Programmende"), std::string::npos);
}
}  // namespace
