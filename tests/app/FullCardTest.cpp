// The program on a card that fills up: a tiny tmpfs in a private mount namespace as its working
// directory. The control goes on commanding the station, the failed writes are told, no line
// written before is damaged, and once there is room the next entries are whole lines.
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
const char kS10[] = "127.0.0.86";
const char kKeba[] = "127.0.0.87";

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The program in its own mount namespace, started by unshare(1) through a shell that mounts the
// tmpfs and changes into it. The test sees the tmpfs through /proc/<pid>/root.
class ProgramOnTmpfs {
public:
    ProgramOnTmpfs(const std::string& mountPoint, size_t bytes) {
        int errs[2];
        if (pipe2(errs, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errs[1], STDERR_FILENO);
        const std::string size = "size=" + std::to_string(bytes);
        const char* script =
            "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 77; cp Config.cfg \"$2\"/ && "
            "cd \"$2\" && exec \"$3\"";
        std::vector<std::string> args{"unshare", "-m", "--propagation", "private", "sh", "-c",
                                      script, "sh", size, mountPoint, ORVENTO_PROGRAM};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "unshare", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(errs[1]);
        errors = errs[0];
        fcntl(errors, F_SETFL, O_NONBLOCK);
        root = "/proc/" + std::to_string(pid) + "/root" + mountPoint + "/";
    }
    ~ProgramOnTmpfs() {
        if (pid > 0 && Exit(0) == -1) {
            kill(pid, SIGTERM);
            if (Exit(10000) == -1) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        if (errors >= 0) close(errors);
    }
    // The exit code once it has ended (within timeoutMs), else -1.
    int Exit(int timeoutMs) {
        if (exitCode != -1 || pid <= 0) return exitCode;
        WaitFor([this] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != pid) return false;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }, timeoutMs);
        return exitCode;
    }
    std::string ErrorOutput() {
        char buffer[4096];
        ssize_t n;
        while (errors >= 0 && (n = read(errors, buffer, sizeof buffer)) > 0)
            collected.append(buffer, size_t(n));
        return collected;
    }
    // A file of the working directory on the tmpfs.
    std::string File(const std::string& name) const { return root + name; }
    std::string Read(const std::string& name) const { return ReadFileBytes(File(name)); }
    pid_t pid = -1;

private:
    int errors = -1;
    int exitCode = -1;
    std::string collected;
    std::string root;
};

// Fills the tmpfs to the last byte; the bytes written.
size_t Fill(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const std::string block(4096, 'x');
    size_t total = 0;
    for (int i = 0; i < 100000; ++i) {  // far more than the tmpfs holds
        const ssize_t n = write(fd, block.data(), block.size());
        if (n <= 0) break;
        total += size_t(n);
    }
    for (int i = 0; i < 4096; ++i)  // the last partial page
        if (write(fd, "x", 1) != 1) break;
    close(fd);
    return total;
}

bool HasStampedWholeLines(const std::string& tail) {
    if (tail.empty()) return true;
    if (tail.back() != '\n') return false;
    for (size_t at = 0; at < tail.size();) {
        const size_t end = tail.find('\n', at);
        const std::string line = tail.substr(at, end - at);
        // "dd-mm-YYYY HH:MM " and a message
        if (line.size() < 17 || line[2] != '-' || line[5] != '-' || line[10] != ' ' ||
            line[13] != ':')
            return false;
        at = end + 1;
    }
    return true;
}

class FullCardTest : public ScratchDirTest {};

TEST_F(FullCardTest, ControlGoesOnAndNoLineIsDamagedWhenTheCardIsFull) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root (scripts/test runs as root)";
    if (std::string(ORVENTO_EMULATOR) != "") GTEST_SKIP() << "the program runs under an emulator";
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    ASSERT_EQ(mkdir("karte", 0755), 0);
    ProgramOnTmpfs program(dir + "/karte", 256 * 1024);
    ASSERT_GT(program.pid, 0);
    const auto logged = [&](const char* file, const char* text) {
        return program.Read(file).find(text) != std::string::npos;
    };
    if (!WaitFor([&] { return logged("Event.log", "Programm gestartet"); }, 15000)) {
        if (program.Exit(0) == 77) GTEST_SKIP() << "no tmpfs: " << program.ErrorOutput();
        FAIL() << program.ErrorOutput();
    }
    ASSERT_TRUE(WaitFor([&] { return logged("Session.log", "Session gestartet"); }, 30000))
        << program.ErrorOutput();
    const char* logs[] = {"Event.log", "Session.log", "Error.log", "Sessions.csv"};
    std::map<std::string, std::string> before;
    for (const char* log : logs) before[log] = program.Read(log);

    // Full: the car leaves. A line still fits into the last page of a log that has room left
    // there; the session export, a new file, finds none.
    ASSERT_GT(Fill(program.File("filler")), 0u);
    sim.Command("keba datagrams");
    ASSERT_EQ(sim.Command("keba car none"), "ok");
    ASSERT_TRUE(WaitFor([&] {
        return program.ErrorOutput().find("Speicher voll: Sessions.csv nicht geschrieben") !=
               std::string::npos;
    }, 20000)) << program.ErrorOutput();
    // The control runs on: the car comes back and gets its current released.
    sim.Command("keba datagrams");  // what went out before the car came back
    ASSERT_EQ(sim.Command("keba car plugged"), "ok");
    // The control has seen the car: it starts a new session with the station and releases.
    std::string datagrams;
    EXPECT_TRUE(WaitFor([&] {
        datagrams += sim.Command("keba datagrams");
        return datagrams.find("\"start ") != std::string::npos &&
               sim.Command("keba status").find(" enable 1 ") != std::string::npos;
    }, 30000)) << datagrams;
    EXPECT_EQ(program.Exit(0), -1) << "still running";
    // Nothing before is damaged, and what got in is whole lines; no half row.
    const auto keptAndWhole = [&](const char* log) {
        const std::string now = program.Read(log);
        ASSERT_EQ(now.compare(0, before[log].size(), before[log]), 0) << log;
        EXPECT_TRUE(HasStampedWholeLines(now.substr(before[log].size()))) << log << "\n" << now;
    };
    for (const char* log : {"Event.log", "Session.log", "Error.log"}) keptAndWhole(log);
    EXPECT_EQ(program.Read("Sessions.csv"), "");

    // Room again: the car leaves once more, and its row is whole after the old lines.
    ASSERT_EQ(unlink(program.File("filler").c_str()), 0);
    ASSERT_EQ(sim.Command("keba car none"), "ok");
    ASSERT_TRUE(WaitFor([&] { return program.Read("Sessions.csv").size() > 0; }, 20000))
        << program.ErrorOutput() << "\nEVENT\n" << program.Read("Event.log") << "\nSESSION\n"
        << program.Read("Session.log") << "\nERROR\n" << program.Read("Error.log") << "\nSIM\n"
        << sim.Command("keba status");
    for (const char* log : {"Event.log", "Session.log", "Error.log"}) keptAndWhole(log);
    const std::string rows = program.Read("Sessions.csv");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
    EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n");
    const std::string sessions = program.Read("Session.log");
    EXPECT_EQ(std::count(sessions.begin(), sessions.end(), '\n'), 4) << "two starts, two ends";
    kill(program.pid, SIGTERM);
    EXPECT_EQ(program.Exit(10000), 0);
}
}  // namespace
