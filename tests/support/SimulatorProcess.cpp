// Test helper: the device simulator as a child process.
#include "SimulatorProcess.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so each child gets this process's environment.
extern char** environ;

// Empty in a native build: the test executables start ours directly.
#ifndef ORVENTO_EMULATOR
#define ORVENTO_EMULATOR ""
#endif

namespace {
using Steady = std::chrono::steady_clock;

// Clamped at 0, so a passed deadline makes poll return at once instead of getting a negative
// timeout, which would wait without end.
int MillisecondsLeft(Steady::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
    return left.count() > 0 ? int(left.count()) : 0;
}
}  // namespace

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& options, int readyMs)
    : SimulatorProcess(ORVENTO_SIMULATOR, options, readyMs) {}

SimulatorProcess::SimulatorProcess(const std::string& program,
                                   const std::vector<std::string>& options, int readyMs) {
    // The control channel is a socket pair, so a write to a simulator that has died fails
    // with EPIPE instead of killing the test with SIGPIPE.
    int input[2], output[2], errorPipe[2];
    // On failure pid stays -1: ready() is false and Command returns "" at once.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    std::vector<std::string> arguments(options);
    // The destructor relies on this: closing toChild ends the simulator's input and with it the
    // simulator.
    arguments.push_back("--exit-on-eof");
    if (!SpawnOwnProgram(&pid, program, arguments, &actions)) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so reads on fromChild see end of file once the simulator
    // exits instead of blocking.
    close(input[0]);
    close(output[1]);
    close(errorPipe[1]);
    toChild = input[1];
    fromChild = output[0];
    errorsFromChild = errorPipe[0];
    // Only the error pipe is non-blocking; ReadLine polls fromChild before each read instead.
    fcntl(errorsFromChild, F_SETFL, O_NONBLOCK);
    // Any other first line, or none within readyMs, leaves isReady false; bytes after the ready
    // line stay in pending.
    if (pid > 0) isReady = ReadLine(readyMs) == "ready";
}

SimulatorProcess::~SimulatorProcess() {
    if (toChild >= 0) close(toChild);  // the simulator ends at the end of its input
    // The simulator gets 500 ms to end by itself, then SIGKILL and a reap.
    if (pid > 0 && WaitExit(500) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (fromChild >= 0) close(fromChild);
    if (errorsFromChild >= 0) close(errorsFromChild);
}

std::string SimulatorProcess::ReadLine(int timeoutMs) {
    const auto end = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Whole lines only: with pending holding "ok a\nok b\n" this call returns "ok a" and the
        // next returns "ok b" without reading; a part without its newline waits for more.
        const size_t newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        pollfd ready{fromChild, POLLIN, 0};
        // A timeout, a poll error or a closed fd give ""; on a hang-up poll returns 1 and the read
        // below returns 0.
        if (fromChild < 0 || poll(&ready, 1, MillisecondsLeft(end)) != 1) return "";
        char chunk[4096];
        const ssize_t got = read(fromChild, chunk, sizeof chunk);
        if (got <= 0) return "";
        pending.append(chunk, size_t(got));
    }
}

std::string SimulatorProcess::Command(const std::string& line, int timeoutMs) {
    if (pid <= 0 || toChild < 0) return "";
    const std::string text = line + "\n";
    // MSG_NOSIGNAL on a socket turns a write to a dead simulator into an error; a short send also
    // gives "".
    if (send(toChild, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size())) return "";
    return ReadLine(timeoutMs);
}

int SimulatorProcess::WaitExit(int timeoutMs) {
    const auto end = Steady::now() + std::chrono::milliseconds(timeoutMs);
    while (pid > 0 && exitCode < 0) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Setting pid to -1 keeps this and later calls off the reaped pid; they return the
            // cached code.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid = -1;
            break;
        }
        // Checked after waitpid, so a timeoutMs of 0 still looks once.
        if (MillisecondsLeft(end) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exitCode;
}

std::string SimulatorProcess::ErrorOutput() {
    char chunk[4096];
    ssize_t got;
    while (errorsFromChild >= 0 && (got = read(errorsFromChild, chunk, sizeof chunk)) > 0)
        errors.append(chunk, size_t(got));
    return errors;
}

std::vector<std::string> OwnProgramCommand(const std::string& executable) {
    const std::string emulator = ORVENTO_EMULATOR;
    // For executable "sim": {"sim"} natively, or {E, "sim"} under an emulator E, so the executable
    // becomes the emulator's first argument.
    if (emulator.empty()) return {executable};
    return {emulator, executable};
}

bool SpawnOwnProgram(pid_t* pid, const std::string& executable,
                     const std::vector<std::string>& arguments,
                     const posix_spawn_file_actions_t* actions) {
    std::vector<std::string> words = OwnProgramCommand(executable);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers into words, which outlive the posix_spawn call.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a path to the emulator or the
    // executable.
    return posix_spawn(pid, argv[0], actions, nullptr, argv.data(), environ) == 0;
}

std::string SimulatedPlantConfig(const std::string& s10, const std::string& keba) {
    // Every key=value line ends in \n; the storage address fills all four meter roles and
    // WallboxZaehlerIp is left empty.
    return "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\nHauszähler=S10 E3DC\n"
           "Netzzähler=S10 E3DC\nWallbox=KEBA P30\nWechselrichterIp=" + s10 +
           "\nSolarzählerIp=" + s10 + "\nHauszählerIp=" + s10 + "\nNetzzählerIp=" + s10 +
           "\nWallboxIp=" + keba +
           "\nWallboxZaehler=Nicht vorhanden\nWallboxZaehlerIp=\nNurSonne=1\n"
           "Startüberschuss=3400\nNetz_bei_Ladung=100\nmax_Speicher_Entladung=0\n"
           "Maximaler_Bezug_Ladung=200\nTimerBezugLaden=30\nMaxLadeStrom=16000\n"
           "FailsafeTimeout=600\nFailsafeStrom=6000\n";
}
