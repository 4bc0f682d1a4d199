// Test helper: the device simulator as a child process on loopback addresses of the test's choice.
#pragma once
#include <string>
#include <spawn.h>
#include <sys/types.h>
#include <vector>

// Starts ORVENTO_SIMULATOR with the given options (plus --exit-on-eof), waits a bounded time for
// its "ready" line, talks to its control channel, and ends it in the destructor.
//   SimulatorProcess sim({"--s10", "127.0.0.21", "--speed", "0"});
//   ASSERT_TRUE(sim.ready());
//   sim.Command("s10 fault noanswer");   // "ok"
class SimulatorProcess {
public:
    explicit SimulatorProcess(const std::vector<std::string>& options, int readyMs = 3000);
    // Another helper program of ours with the same conventions ("ready", --exit-on-eof).
    SimulatorProcess(const std::string& program, const std::vector<std::string>& options,
                     int readyMs);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // True once the simulator reported that all its devices listen.
    bool ready() const { return isReady; }

    // Sends one control command; the reply line ("ok ..." or "error ..."), or "" when none came
    // within timeoutMs or the simulator is gone.
    std::string Command(const std::string& line, int timeoutMs = 1000);

    // Waits at most timeoutMs for the simulator to end; its exit code, or -1 while it runs.
    int WaitExit(int timeoutMs);

    // What the simulator wrote to standard error so far.
    std::string ErrorOutput();

private:
    std::string ReadLine(int timeoutMs);

    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    int errorsFromChild = -1;
    std::string pending;
    std::string errors;
    bool isReady = false;
    int exitCode = -1;
};

// The command line that starts one of our own executables: the executable itself, or, when the
// tests of a cross build run under an emulator (ORVENTO_EMULATOR), the emulator and then the
// executable, since this machine's kernel may not start foreign executables by itself.
std::vector<std::string> OwnProgramCommand(const std::string& executable);

// Starts OwnProgramCommand(executable) plus the arguments with posix_spawn; false when it fails.
bool SpawnOwnProgram(pid_t* pid, const std::string& executable,
                     const std::vector<std::string>& arguments,
                     const posix_spawn_file_actions_t* actions);

// A "Config.cfg" with the storage system in every meter role and a KEBA P30 as the station, at
// the given loopback addresses, solar-only, with the usual control parameters.
std::string SimulatedPlantConfig(const std::string& s10, const std::string& keba);
