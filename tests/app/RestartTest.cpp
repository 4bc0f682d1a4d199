// The program restarted in the middle of a charge against the simulated plant: stopped once with
// SIGTERM and once killed, the charge stays one session, and its rows in Sessions.csv and the
// summaries in Session.log add up to the energy the station itself counted.
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace {
const char kS10[] = "127.0.0.93";
const char kKeba[] = "127.0.0.94";

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

size_t Logged(const char* text) { return Count(ReadFileBytes("Session.log"), text); }

bool Charging(SimulatorProcess& sim) { return sim.Command("keba status").rfind("ok state 3 ", 0) == 0; }

// The energy column (Wh) of every row of Sessions.csv.
std::vector<long> RowEnergies() {
    std::vector<long> energies;
    const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream row(rows[i]);
        for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
        energies.push_back(fields.size() > 3 ? std::stol(fields[3]) : -1);
    }
    return energies;
}

// The energy (Wh) of every session summary in Session.log.
std::vector<long> SummaryEnergies() {
    std::vector<long> energies;
    for (const std::string& line : ReadFileLines("Session.log")) {
        const size_t at = line.find(" Energie: ");
        if (at != std::string::npos) energies.push_back(std::stol(line.substr(at + 10)));
    }
    return energies;
}

long Sum(const std::vector<long>& values) {
    long sum = 0;
    for (long v : values) sum += v;
    return sum;
}

// A value of the simulated station's "keba session" reply ("ok id 1 start 0 present 12345").
long SessionValue(SimulatorProcess& sim, const std::string& key) {
    std::istringstream reply(sim.Command("keba session"));
    std::string word;
    while (reply >> word)
        if (word == key && reply >> word) return std::stol(word);
    return -1;
}

void Charge(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

class RestartTest : public ScratchDirTest {};

TEST_F(RestartTest, AChargeAcrossTwoRestartsIsOneChargeCountedOnce) {
    // 30 plant seconds per real second: minutes of charging in a few seconds.
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "30", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "keba car plugged"});
    ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
    WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    const long identity = SessionValue(sim, "id");

    {
        ProgramProcess program;
        ASSERT_TRUE(ProgramProcess::WaitFor(
            [&] { return Logged("Session gestartet") == 1 && Charging(sim); }, 30000))
            << program.ErrorOutput();
        Charge(4);
        EXPECT_EQ(program.Terminate(), 0);
    }
    ASSERT_EQ(RowEnergies().size(), 1u) << "the stop books the charge so far";
    const long first = RowEnergies()[0];
    EXPECT_GT(first, 0);

    {
        ProgramProcess program;
        ASSERT_TRUE(ProgramProcess::WaitFor(
            [&] { return Logged("Session fortgesetzt") == 1 && Charging(sim); }, 30000))
            << program.ErrorOutput();
        Charge(4);
        kill(program.pid(), SIGKILL);
        EXPECT_EQ(program.WaitExit(5000), 128 + SIGKILL);
    }
    EXPECT_EQ(RowEnergies().size(), 1u) << "a killed program books nothing";

    {
        ProgramProcess program;
        ASSERT_TRUE(ProgramProcess::WaitFor(
            [&] { return Logged("Session fortgesetzt") == 2 && Charging(sim); }, 30000))
            << program.ErrorOutput();
        Charge(3);
        // The car is full; the control reads the station's last count, then the car leaves.
        ASSERT_EQ(sim.Command("keba car full"), "ok");
        Charge(5);
        ASSERT_EQ(sim.Command("keba car none"), "ok");
        ASSERT_TRUE(ProgramProcess::WaitFor([] { return RowEnergies().size() == 2; }, 15000))
            << ReadFileBytes("Session.log");
        EXPECT_EQ(program.Terminate(), 0);
    }

    // One session at the station throughout, and its own count in whole Wh.
    EXPECT_EQ(SessionValue(sim, "id"), identity);
    const long station = SessionValue(sim, "present") / 10;
    EXPECT_GT(station, first);
    EXPECT_EQ(Sum(RowEnergies()), station) << ReadFileBytes("Sessions.csv");
    EXPECT_EQ(SummaryEnergies(), RowEnergies());
    EXPECT_EQ(Logged("Session gestartet"), 1u);
    EXPECT_EQ(Logged("Session fortgesetzt"), 2u);
}
}  // namespace
