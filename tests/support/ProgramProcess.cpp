// The program as a child process.
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include <spawn.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ProgramProcess::ProgramProcess(const std::string& program,
                               const std::vector<std::string>& arguments) {
    int pipeFds[2];
    // If the pipe cannot be made, child and errors stay -1: WaitExit and Terminate then return -1,
    // ErrorOutput returns "" and the destructor does nothing.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
    // Through the emulator of a cross build, like every other program the tests start.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard error loses O_CLOEXEC, so it survives the exec, while both
    // original pipe ends close in the child.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    if (!SpawnOwnProgram(&child, program, arguments, &actions)) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Only the child holds the write end now, so the read end reports end of file once the program
    // closes it.
    close(pipeFds[1]);
    errors = pipeFds[0];
    fcntl(errors, F_SETFL, O_NONBLOCK);
}

ProgramProcess::~ProgramProcess() {
    // A single non-waiting check; after Terminate has reaped a hung child, exitCode -2 makes this
    // return -2, so no second kill or waitpid hits that pid.
    if (WaitExit(0) == -1 && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (errors >= 0) close(errors);
}

bool ProgramProcess::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    // The condition is checked at 0, 20, ... ms up to timeoutMs: 100 gives six checks, and 0 still
    // one check.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int ProgramProcess::WaitExit(int timeoutMs) {
    if (child <= 0 || exitCode != -1) return exitCode;
    WaitFor(
        [this] {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) != child) return false;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        timeoutMs);
    return exitCode;
}

int ProgramProcess::Terminate(int timeoutMs) {
    if (child <= 0) return -1;
    if (WaitExit(0) != -1) return exitCode;
    kill(child, SIGTERM);
    if (WaitExit(timeoutMs) != -1) return exitCode;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    exitCode = -2;  // remembered as reaped, reported as hung
    return -1;
}

std::string ProgramProcess::ErrorOutput() {
    char buffer[4096];
    ssize_t n;
    while (errors >= 0 && (n = read(errors, buffer, sizeof buffer)) > 0) collected.append(buffer, n);
    return collected;
}
