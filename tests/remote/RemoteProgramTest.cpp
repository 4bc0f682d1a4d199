// The program as a whole with its remote view: its exit while the broker cannot be reached,
// and its counters over a crash and a restart.
#include "EnergieZaehler.h"
#include "Fernzugriff.h"
#include "ProgramProcess.h"
#include "RemoteTestSupport.h"
#include "SimulatorProcess.h"
#include "StateValues.h"
#include <wx/filefn.h>
#include <map>

namespace {
const char kS10[] = "127.0.0.91";
const char kKeba[] = "127.0.0.92";

// Counts every "Programm gestartet" in Event.log, searching again one character past each hit. The
// log keeps growing over all the runs in the scratch folder, so a caller waits for the current
// run's start by asking for one more entry than the runs seen so far: the second case asks for 2.
bool Started(size_t times) {
    const std::string log = ReadFileBytes("Event.log");
    size_t n = 0;
    for (size_t at = log.find("Programm gestartet"); at != std::string::npos;
         at = log.find("Programm gestartet", at + 1))
        ++n;
    return n >= times;
}

class RemoteProgramTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        WriteFileBytes("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    }
    // A plant in the sun: 7200 W solar, 1800 W in the house.
    std::unique_ptr<SimulatorProcess> Plant() {
        auto sim = std::make_unique<SimulatorProcess>(std::vector<std::string>{
            "--s10", kS10, "--keba", kKeba, "--speed", "0", "--set", "plant solar 7200", "--set",
            "plant house 1800"});
        // EXPECT rather than ASSERT, so the simulator is still handed back and its error output
        // shows in the failure.
        EXPECT_TRUE(sim->ready()) << sim->ErrorOutput();
        return sim;
    }
    // Only the MQTT server and port are set; every other remote setting keeps its default.
    // ASSERT_TRUE in a void helper leaves only this helper, not the calling test.
    static void Remote(const std::string& server, int port) {
        Fernzugriff settings;
        settings.MqttServer = wxString::FromUTF8(server.c_str());
        settings.MqttPort = port;
        ASSERT_TRUE(settings.Save());
    }
};
}  // namespace

TEST_F(RemoteProgramTest, ExitStaysWithinThreeSecondsWhateverTheBrokerDoes) {
    // Without a private network namespace the whole test is skipped before any simulator starts.
    DroppedAddress dropped("127.0.0.93");
    if (!dropped.active) GTEST_SKIP() << dropped.reason;
    auto sim = Plant();
    const struct {
        const char* what;
        const char* server;
    } cases[] = {
        {"a broker whose packets are dropped", "127.0.0.93"},
        {"a broker's name whose lookup waits", "broker.example.com"},
    };
    std::unique_ptr<SlowNameLookups> lookups;
    size_t runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.server) == "broker.example.com") {
            // The object stays alive in lookups until the test ends, so its drop rule for the name
            // server still holds while this case's program starts and stops.
            lookups = std::make_unique<SlowNameLookups>(dir);
            if (!lookups->active) GTEST_SKIP() << lookups->reason;
        }
        Remote(c.server, 1883);
        ProgramProcess program;
        // Waits at most 20 s for this run's own start entry.
        ASSERT_TRUE(ProgramProcess::WaitFor([&] { return Started(runs + 1); }, 20000))
            << program.ErrorOutput();
        ++runs;
        // The two seconds let the connection attempt be under way when the stop is asked for, so
        // the exit has to cut it off.
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the link is trying meanwhile
        const auto start = std::chrono::steady_clock::now();
        // The program must exit with code 0 inside the 10 s given, and the time this takes must
        // stay under 3000 ms.
        EXPECT_EQ(program.Terminate(10000), 0) << program.ErrorOutput();
        const int64_t ms = MsSince(start);
        std::printf("exit with %s: %lld ms\n", c.what, (long long)ms);
        EXPECT_LT(ms, 3000);
        const std::string events = ReadFileBytes("Event.log");
        EXPECT_NE(events.rfind("Programmende"), std::string::npos);
    }
}

namespace {
// Every value a subscriber saw on each topic, in order.
std::map<std::string, std::vector<int64_t>> Values(const Subscriber& sub) {
    std::map<std::string, std::vector<int64_t>> values;
    for (const std::string& line : sub.Lines()) {
        // A line reads "<retain flag> <topic> <payload>", so the topic starts at index 2 and ends
        // at the next blank: "0 orvento/site/pvEnergy 12" gives the topic orvento/site/pvEnergy
        // and the payload 12. Payloads that CounterValue rejects add nothing.
        const size_t blank = line.find(' ', 2);
        if (line.size() < 3 || blank == std::string::npos) continue;
        const std::optional<int64_t> v = CounterValue(line.substr(blank + 1));
        if (v) values[line.substr(2, blank - 2)].push_back(*v);
    }
    return values;
}
}  // namespace

TEST_F(RemoteProgramTest, CountersNeverFallOverAKillAndARestart) {
    if (!HaveTool("/usr/sbin/mosquitto")) GTEST_SKIP() << "mosquitto is not installed";
    ::mkdir((dir + "/broker").c_str(), 0755);
    Broker broker(dir + "/broker");
    ASSERT_TRUE(broker.Start()) << broker.Log();
    auto sim = Plant();
    Remote("127.0.0.1", broker.port);
    // The subscription stands before the first program starts, so it sees the values of all three
    // runs.
    Subscriber sub(dir + "/counters", broker.port, {"orvento/site/+", "orvento/loadpoint/totalEnergy"});
    ASSERT_TRUE(sub.Ready(broker.port));
    const std::string pv = "orvento/site/pvEnergy";
    // -1 stands for nothing seen yet or an unreadable payload, so checks such as >= 10 fail until
    // a real value has arrived.
    auto last = [&] {
        const std::string text = sub.Last(pv);
        return CounterValue(text).value_or(-1);
    };

    auto first = std::make_unique<ProgramProcess>();
    ASSERT_TRUE(ProgramProcess::WaitFor([&] { return last() >= 10; }, 40000)) << first->ErrorOutput();
    const int64_t beforeKill = last();
    ::kill(first->pid(), SIGKILL);
    EXPECT_NE(first->WaitExit(5000), -1);
    first.reset();
    // Only printed: whether the counter file already existed when the process was killed.
    const bool saved = wxFileExists("Energiezaehler.cfg");  // a quarter hour has not passed

    ProgramProcess second;
    // The second run must pass the value from before the kill, which shows it went on from a kept
    // count rather than starting again.
    ASSERT_TRUE(ProgramProcess::WaitFor([&] { return last() > beforeKill; }, 60000))
        << second.ErrorOutput();
    const int64_t afterRestart = last();
    EXPECT_EQ(second.Terminate(10000), 0);
    ASSERT_TRUE(wxFileExists("Energiezaehler.cfg"));  // written at the stop
    const EnergieZaehler::Stand kept = EnergieZaehler::Parse(ReadFileBytes("Energiezaehler.cfg"));

    ProgramProcess third;
    const size_t seen = Values(sub)[pv].size();
    // At least three pvEnergy values from the third run, counted after those of the first two.
    ASSERT_TRUE(ProgramProcess::WaitFor([&] { return Values(sub)[pv].size() > seen + 2; }, 40000));
    const int64_t afterStop = last();
    EXPECT_EQ(third.Terminate(10000), 0);

    std::printf("pvEnergy: %lld Wh before kill -9 (file %s), %lld Wh after the restart, "
                "%.1f Wh kept at the stop, %lld Wh after the next start\n",
                (long long)beforeKill, saved ? "written" : "not yet written",
                (long long)afterRestart, kept.solar, (long long)afterStop);
    EXPECT_GE(kept.solar, 1.0);
    // No counter ever fell, through all three runs.
    auto values = Values(sub);
    for (const std::string& name : LifetimeCounterTopics()) {
        const std::string topic = "orvento/" + name;
        const std::vector<int64_t>& v = values[topic];
        for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i], v[i - 1]) << topic << " at " << i;
        if (!v.empty())
            std::printf("%s: %zu values, %lld ... %lld\n", topic.c_str(), v.size(),
                        (long long)v.front(), (long long)v.back());
    }
    // No start sent zeros before its first reading: the sun and the house never showed 0.
    for (const char* topic : {"orvento/site/pvPower", "orvento/site/homePower"}) {
        // The simulator sets 7200 W and 1800 W, so a 0 on these topics could only have been
        // published before the first reading.
        EXPECT_FALSE(values[topic].empty()) << topic;
        for (const int64_t v : values[topic]) EXPECT_NE(v, 0) << topic;
    }
}
