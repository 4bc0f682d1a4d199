// One program per working directory: a second start names the running program and ends
// without a datagram to the station and without touching a file.
#include "InstanceLock.h"
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {
const char kS10[] = "127.0.0.71";
const char kKeba[] = "127.0.0.72";

// Every file of the working directory with its bytes.
std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    DIR* folder = opendir(".");
    if (!folder) return files;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") files[name] = ReadFileBytes(name);
    }
    closedir(folder);
    return files;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

bool Started() { return ReadFileBytes("Event.log").find("Programm gestartet") != std::string::npos; }

class SingleInstanceTest : public ScratchDirTest {};

TEST_F(SingleInstanceTest, SecondStartNamesTheFirstAndTouchesNothing) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    std::string datagrams;  // every datagram the station received (each query hands out the new)
    const auto greetings = [&] {
        datagrams += sim.Command("keba datagrams");
        return Count(datagrams, "Online");
    };
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    ProgramProcess first;
    ASSERT_TRUE(ProgramProcess::WaitFor(Started, 15000)) << first.ErrorOutput();
    ASSERT_TRUE(ProgramProcess::WaitFor([&] { return greetings() == 1; }, 5000)) << datagrams;
    const auto before = Snapshot();

    ProgramProcess second;
    const std::string named = "(Prozess " + std::to_string(first.pid()) + "):\n" + dir + "\n";
    EXPECT_TRUE(ProgramProcess::WaitFor(
        [&] { return second.ErrorOutput().find(named) != std::string::npos; }, 15000))
        << second.ErrorOutput();
    second.Terminate();  // stands in for the user's OK on the message
    EXPECT_NE(second.WaitExit(0), -1);

    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(greetings(), 1u) << "only the first greeted the station";
    EXPECT_EQ(first.WaitExit(0), -1) << "the first one keeps running";
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(Count(ReadFileBytes("Event.log"), "Programm gestartet"), 1u);
    EXPECT_EQ(Count(ReadFileBytes("Event.log"), "Programmende"), 1u);
}

class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    explicit ExpectMessage(wxString* message)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message(message) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message = dialog->GetMessage();
        return wxID_OK;
    }

private:
    wxString* message;
};

TEST_F(SingleInstanceTest, TheMessageBoxNamesTheRunningProgramAndItsFolder) {
    WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    {
        ProgramProcess running;
        ASSERT_TRUE(ProgramProcess::WaitFor(Started, 15000)) << running.ErrorOutput();
        const InstanceLock lock(wxGetCwd());
        EXPECT_TRUE(lock.AnotherRunning());
        EXPECT_EQ(lock.RunningProcess(), running.pid());
        wxString message;
        wxTEST_DIALOG(EXPECT_FALSE(StartAllowed(lock)), ExpectMessage(&message));
        EXPECT_EQ(message, wxString::Format(wxString::FromUTF8(
                                                "Pellumo läuft in diesem Ordner schon (Prozess "
                                                "%ld):\n%s\nDieser zweite Start endet."),
                                            long(running.pid()), dir));
        ASSERT_EQ(mkdir("anders", 0755), 0);
        EXPECT_FALSE(InstanceLock(wxGetCwd() + "/anders").AnotherRunning()) << "other folder";
        EXPECT_EQ(running.Terminate(), 0);
    }
    // Once it has ended, a new start is allowed (and needs no answer).
    const InstanceLock after(wxGetCwd());
    EXPECT_FALSE(after.AnotherRunning());
    EXPECT_TRUE(StartAllowed(after));
}

// Sets environment variables for the programs started while it lives (posix_spawn hands them
// the test's environment), and puts the old values back.
class Environment {
public:
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
};

// A desktop autostart and a start over ssh, cron or sudo differ in their runtime and home
// folders; in the same working directory they still meet at one lock.
TEST_F(SingleInstanceTest, StartsThatDifferInTheirEnvironmentMeetAtTheSameLock) {
    WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    for (const char* folder : {"run", "home1", "home2"}) ASSERT_EQ(mkdir(folder, 0700), 0);
    std::unique_ptr<ProgramProcess> first, second;
    {
        Environment desktop;
        desktop.Set("XDG_RUNTIME_DIR", (dir + "/run").c_str());
        desktop.Set("HOME", (dir + "/home1").c_str());
        first = std::make_unique<ProgramProcess>();
    }
    ASSERT_TRUE(ProgramProcess::WaitFor(Started, 15000)) << first->ErrorOutput();
    {
        Environment cron;
        cron.Set("XDG_RUNTIME_DIR", nullptr);
        cron.Set("HOME", (dir + "/home2").c_str());
        second = std::make_unique<ProgramProcess>();
    }
    const std::string named = "(Prozess " + std::to_string(first->pid()) + "):\n" + dir + "\n";
    EXPECT_TRUE(ProgramProcess::WaitFor(
        [&] { return second->ErrorOutput().find(named) != std::string::npos; }, 15000))
        << second->ErrorOutput();
    second->Terminate();
    EXPECT_EQ(first->WaitExit(0), -1) << "the first one keeps running";
    EXPECT_EQ(first->Terminate(), 0);
    EXPECT_EQ(Count(ReadFileBytes("Event.log"), "Programm gestartet"), 1u);
}

// The lock file outlives every program; only a live holder of its lock keeps a start out. Left
// behind naming a live process (the test itself, as a new process after a power cut may carry
// the old number), or by a holder killed with SIGKILL, it lets the next start run.
TEST_F(SingleInstanceTest, ALockFileLeftBehindNeverKeepsTheProgramOut) {
    WriteFileBytes("Config.cfg", "Wechselrichter=Nicht vorhanden\n");
    WriteFileBytes(InstanceLock::FileName, std::to_string(getpid()) + "\n");
    {
        ProgramProcess afterPowerCut;
        ASSERT_TRUE(ProgramProcess::WaitFor(Started, 15000)) << afterPowerCut.ErrorOutput();
        EXPECT_EQ(ReadFileBytes(InstanceLock::FileName),
                  std::to_string(afterPowerCut.pid()) + "\n");
        kill(afterPowerCut.pid(), SIGKILL);
        EXPECT_EQ(afterPowerCut.WaitExit(5000), 128 + SIGKILL);
    }
    EXPECT_TRUE(FileExists(InstanceLock::FileName));
    ProgramProcess afterKill;
    EXPECT_TRUE(ProgramProcess::WaitFor(
        [] { return Count(ReadFileBytes("Event.log"), "Programm gestartet") == 2; }, 15000))
        << afterKill.ErrorOutput();
    EXPECT_EQ(afterKill.WaitExit(0), -1);
    EXPECT_EQ(afterKill.Terminate(), 0);
}
}  // namespace
