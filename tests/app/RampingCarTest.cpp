// The program itself against the simulator with a car that, like real cars, starts a few seconds
// after the release and takes 10 s to follow it: with 3.7 kW of surplus (16 A on one phase) the
// release settles near 16 A and never climbs past 17 A, for the charging station that measures
// the car's power (KEBA P30) and for the charge controller that does not (Phoenix Contact).
#include "ProgramProcess.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

namespace {
// The texts of a "keba datagrams" or "phoenix frames" reply: quoted ones unquoted, others as
// they stand.
std::vector<std::string> Words(const std::string& reply) {
    std::vector<std::string> words;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < reply.size(); ++i) {
        const char c = reply[i];
        if (c == '"') {
            if (quoted) words.push_back(current);
            quoted = !quoted;
            current.clear();
        } else if (quoted && c == '\\' && i + 1 < reply.size()) {
            current += reply[++i];
        } else if (quoted || c != ' ') {
            current += c;
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

// The releases (mA) in what the KEBA station received: "currtime <mA> 1", or "curr <mA>".
std::vector<int> KebaReleases(const std::string& reply) {
    std::vector<int> releases;
    for (const std::string& datagram : Words(reply)) {
        std::istringstream in(datagram);
        std::string word;
        int milliamps = 0;
        if (in >> word >> milliamps && (word == "currtime" || word == "curr"))
            releases.push_back(milliamps);
    }
    return releases;
}

// The releases (mA) in the Modbus requests the controller received: writes of a single
// register (function 6) to its current setting, register 300, in A.
std::vector<int> PhoenixReleases(const std::string& reply) {
    std::vector<int> releases;
    for (const std::string& frame : Words(reply))
        if (frame.size() == 24 && frame.substr(14, 6) == "06012C")
            releases.push_back(1000 * std::stoi(frame.substr(20, 4), nullptr, 16));
    return releases;
}

struct Station {
    const char* option;  // the simulator's device option
    const char* name;    // the simulator's device name
    const char* device;  // the configuration's device name
    std::vector<int> (*releases)(const std::string& reply);
    const char* record;  // the simulator's record of what the station received
};

const Station kKeba{"--keba", "keba", "KEBA P30", KebaReleases, "keba datagrams"};
const Station kPhoenix{"--phoenix", "phoenix", "Phoenix Contact IEC61851-1", PhoenixReleases,
                       "phoenix frames"};

class RampingCarTest : public ScratchDirTest {
protected:
    // The program charges for about 44 s at its own pace; every release the station received,
    // in order, and what the car draws at the end (W).
    void Charge(const Station& station, const std::string& s10, const std::string& address) {
        SimulatorProcess sim({"--s10", s10, station.option, address, "--speed", "1",
                              "--car-delay", "3", "--car-ramp", "1.6", "--set",
                              "plant solar 4200", "--set", "plant house 500", "--set",
                              "plant battery 0", "--set", std::string(station.name) + " phases 1"});
        ASSERT_TRUE(sim.ready()) << sim.ErrorOutput();
        std::string config = SimulatedPlantConfig(s10, address);
        config.replace(config.find("KEBA P30"), 8, station.device);
        // The installation would allow 32 A: only the control keeps the release down.
        config.replace(config.find("MaxLadeStrom=16000"), 18, "MaxLadeStrom=32000");
        WriteFileBytes("Config.cfg", config);
        WriteFileBytes("Fahrzeuge.cfg", "e-Golf 2017/Kompakt/1//200/35/11/\n");
        WriteFileBytes("LastCar.cfg", "e-Golf 2017\n");

        ProgramProcess program;
        for (int round = 0; round < 22; ++round) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const std::vector<int> more = station.releases(sim.Command(station.record));
            releases.insert(releases.end(), more.begin(), more.end());
        }
        std::istringstream status(sim.Command("plant status"));
        std::string word;
        while (status >> word && word != "car") {
        }
        status >> carW;
        EXPECT_EQ(program.Terminate(), 0) << program.ErrorOutput();
    }

    void ExpectNoOvershoot() {
        ASSERT_FALSE(releases.empty());
        const int highest = *std::max_element(releases.begin(), releases.end());
        std::ostringstream seen;
        for (int release : releases) seen << release << " ";
        std::cout << "releases (mA): " << seen.str() << "\n";
        EXPECT_LE(highest, 17000) << seen.str();
        // It does charge from the surplus: 3600 W after the 100 W kept back are 15.6 A.
        EXPECT_GE(releases.back(), 14000) << seen.str();
        EXPECT_GE(carW, 230 * 14) << seen.str();
    }

    std::vector<int> releases;
    double carW = 0;
};

TEST_F(RampingCarTest, TheKebaReleaseStaysNearTheSurplus) {
    Charge(kKeba, "127.0.0.91", "127.0.0.92");
    ExpectNoOvershoot();
}

TEST_F(RampingCarTest, TheChargeControllerReleaseStaysNearTheSurplus) {
    Charge(kPhoenix, "127.0.0.93", "127.0.0.94");
    ExpectNoOvershoot();
}
}  // namespace
