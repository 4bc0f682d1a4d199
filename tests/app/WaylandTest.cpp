// The program on a Wayland desktop, as on Raspberry Pi OS: weston's headless backend with an
// 800 x 480 output on a socket of the test's own, the program started with GDK_BACKEND=wayland.
// Its windows are read from weston's scene graph (weston-debug) and the screen is saved with
// weston-screenshooter into the test's folder.
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
const char kSocket[] = "orvento-test";
const char kS10[] = "127.0.0.81";
const char kKeba[] = "127.0.0.82";

bool Installed(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0;
}

// A window as weston shows it: the client's process, its title and the part that is drawn
// opaque (the window without its shadow).
struct View {
    int pid = 0;
    std::string title;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The top-level windows in weston's scene-graph text.
std::vector<View> TopLevels(const std::string& graph) {
    std::vector<View> views;
    const std::regex head(R"(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '([^']*)')");
    const std::regex box(R"((position|\[opaque): \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    std::smatch m;
    std::string rest = graph;
    for (size_t at = 0; (at = graph.find("View ", at)) != std::string::npos; ++at) {
        const std::string block = graph.substr(at, graph.find("View ", at + 1) - at);
        if (!std::regex_search(block, m, head)) continue;
        View v;
        v.pid = std::stoi(m[1]);
        v.title = m[2];
        for (auto it = std::sregex_iterator(block.begin(), block.end(), box);
             it != std::sregex_iterator(); ++it) {
            // The opaque part when weston names one, otherwise the whole surface.
            if ((*it)[1] == "position" && v.x2 != 0) continue;
            v.x1 = std::stoi((*it)[2]);
            v.y1 = std::stoi((*it)[3]);
            v.x2 = std::stoi((*it)[4]);
            v.y2 = std::stoi((*it)[5]);
        }
        views.push_back(v);
    }
    return views;
}

// Width and height from a PNG file's header, {0, 0} when it is none.
std::pair<int, int> PngSize(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    const auto word = [&](size_t at) {
        return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
               (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
    };
    return {int(word(16)), int(word(20))};
}

class WaylandTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        for (const char* tool : {"weston", "weston-debug", "weston-screenshooter"})
            if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // weston with an 800 x 480 output, on the test's own socket and runtime folder.
    void StartWeston(const std::string& backend) {
        runtime = dir + "/xdg";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        const std::string log = "--log=" + dir + "/weston.log";
        std::vector<std::string> words = {"weston", "--backend=" + backend,
                                          std::string("--socket=") + kSocket, "--width=800",
                                          "--height=480", "--use-pixman", "--debug",
                                          "--no-config", "--idle-time=0", log};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_EQ(posix_spawnp(&weston, "weston", nullptr, nullptr, argv.data(), environ), 0);
        ASSERT_TRUE(ProgramProcess::WaitFor(
            [&] { return FileExists(runtime + "/" + kSocket) && !Views().empty(); }, 10000))
            << ReadFileBytes(dir + "/weston.log");
    }
    void TearDown() override {
        if (weston > 0) {
            kill(weston, SIGTERM);
            waitpid(weston, nullptr, 0);
        }
        unsetenv("XDG_RUNTIME_DIR");
        ScratchDirTest::TearDown();
    }
    // A command run against the test's compositor (bounded by timeout).
    std::string Run(const std::string& command) {
        const std::string line = "cd '" + dir + "' && XDG_RUNTIME_DIR='" + runtime +
                                 "' WAYLAND_DISPLAY=" + kSocket + " timeout 10 " + command +
                                 " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
    // The scene graph's text; it always names the desktop's own panel and background.
    std::string Views() { return Run("weston-debug scene-graph"); }
    std::vector<View> WindowsOf(pid_t pid) {
        std::vector<View> own;
        for (const View& v : TopLevels(Views()))
            if (v.pid == pid) own.push_back(v);
        return own;
    }
    // The program on the compositor, not on the test's X display.
    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& arguments = {}) {
        setenv("GDK_BACKEND", "wayland", 1);
        setenv("WAYLAND_DISPLAY", kSocket, 1);
        const char* x11 = std::getenv("DISPLAY");
        const std::string display = x11 ? x11 : "";
        unsetenv("DISPLAY");
        auto program = std::make_unique<ProgramProcess>(ORVENTO_PROGRAM, arguments);
        unsetenv("GDK_BACKEND");
        unsetenv("WAYLAND_DISPLAY");
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        return program;
    }
    // Saves the screen as `name`, also into the build folder's "wayland" to be looked at; its
    // size in pixels.
    std::pair<int, int> Screenshot(const std::string& name) {
        const std::string keep = std::string(ORVENTO_BINARY_DIR) + "/wayland";
        Run("sh -c 'rm -f wayland-screenshot-*.png; weston-screenshooter && mv "
            "wayland-screenshot-*.png " + name + " && mkdir -p " + keep + " && cp " + name +
            " " + keep + "/'");
        return PngSize(dir + "/" + name);
    }
    std::string runtime;
    pid_t weston = -1;
};

void ExpectOnScreen(const View& v) {
    EXPECT_GE(v.x1, 0) << v.title;
    EXPECT_GE(v.y1, 0) << v.title;
    EXPECT_LE(v.x2, 800) << v.title << " ends at " << v.x2;
    EXPECT_LE(v.y2, 480) << v.title << " ends at " << v.y2;
    EXPECT_GT(v.x2 - v.x1, 100) << v.title;
}
}  // namespace

// Larger than the screen with its title bar, the window is maximized below weston's panel;
// with --vollbild it covers the screen.
TEST_F(WaylandTest, MainWindowRunsAgainstTheSimulatorAndFitsTheScreen) {
    ASSERT_NO_FATAL_FAILURE(StartWeston("headless-backend.so"));
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    const struct {
        std::vector<std::string> arguments;
        int top;  // where the window begins: below the 32-pixel panel, or at the screen's top
        const char* screenshot;
    } cases[] = {{{}, 32, "weston-main.png"}, {{"--vollbild"}, 0, "weston-vollbild.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenshot);
        auto program = Start(c.arguments);
        std::vector<View> windows;
        ASSERT_TRUE(ProgramProcess::WaitFor([&] {
            windows = WindowsOf(program->pid());
            return windows.size() == 1 && windows[0].y1 == c.top && windows[0].y2 == 480;
        }, 20000)) << Views() << program->ErrorOutput();
        EXPECT_EQ(windows[0].title, "Pellumo");
        ExpectOnScreen(windows[0]);
        EXPECT_EQ(std::make_pair(windows[0].x1, windows[0].x2), std::make_pair(0, 800));
        EXPECT_TRUE(ProgramProcess::WaitFor([&] {
            return sim.Command("keba datagrams").find("Online") != std::string::npos;
        }, 10000)) << "the station is greeted";
        EXPECT_EQ(Screenshot(c.screenshot), std::make_pair(800, 480));
        EXPECT_EQ(program->Terminate(), 0);
    }
    EXPECT_NE(ReadFileBytes("Event.log").find("Programmende"), std::string::npos);
}

// The headless backend has no seat (no pointer, no keyboard), and GTK cannot run a modal
// dialog without one; weston's X11 backend, in a window on the test's X display, has a seat as
// every desktop has.
TEST_F(WaylandTest, FirstStartDialogOpensOnTopOfTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "weston's X11 backend needs an X display";
    ASSERT_NO_FATAL_FAILURE(StartWeston("x11-backend.so"));
    // No "Config.cfg": the hardware setup opens at start, over the main window.
    auto program = Start({"--vollbild"});
    std::vector<View> windows;
    ASSERT_TRUE(ProgramProcess::WaitFor(
        [&] { return (windows = WindowsOf(program->pid())).size() == 2; }, 20000))
        << Views() << program->ErrorOutput();
    PumpEvents(500);
    windows = WindowsOf(program->pid());
    ASSERT_EQ(windows.size(), 2u);
    // The scene graph lists the topmost first: the dialog, then the maximized main window.
    const View& dialog = windows[0];
    const View& main = windows[1];
    EXPECT_EQ(dialog.title, "");
    EXPECT_EQ(main.title, "Pellumo");
    ExpectOnScreen(main);
    EXPECT_GE(main.y1, 32) << "below weston's panel";
    // weston puts the dialog's surface, shadow included, at the panel's foot, so its window
    // may end a few pixels below the screen; it is small enough to fit below the panel.
    EXPECT_GE(dialog.x1, 0);
    EXPECT_LE(dialog.x2, 800);
    EXPECT_GE(dialog.y1, 32);
    EXPECT_LE(dialog.y2 - dialog.y1, 480 - 32);
    EXPECT_EQ(Screenshot("weston-dialog.png"), std::make_pair(800, 480));
    // The signal cancels the dialog first, then closes the window.
    EXPECT_EQ(program->Terminate(), 0);
}
