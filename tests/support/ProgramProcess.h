// Test helper: the real program (or an installed copy) as a child process in the current
// working directory, with its error output collected.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Every wait is bounded; the destructor kills a program that is still running.
//   ProgramProcess program;                       // starts ORVENTO_PROGRAM
//   ASSERT_TRUE(program.WaitFor([] { return ...; }, 10000));
//   EXPECT_EQ(program.Terminate(), 0);            // SIGTERM, then its exit code
class ProgramProcess {
public:
    explicit ProgramProcess(const std::string& program = ORVENTO_PROGRAM,
                            const std::vector<std::string>& arguments = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return child; }

    // Polls the condition every 20 ms for at most timeoutMs; true once it holds.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs);

    // Waits at most timeoutMs for the end: the exit code, 128 + signal when a signal ended it,
    // or -1 while it still runs.
    int WaitExit(int timeoutMs);

    // SIGTERM, then WaitExit(timeoutMs); killed with SIGKILL (and -1 returned) if it hangs.
    int Terminate(int timeoutMs = 10000);

    // What the program wrote to its error output so far.
    std::string ErrorOutput();

private:
    pid_t child = -1;
    int errors = -1;
    std::string collected;
    int exitCode = -1;
};
