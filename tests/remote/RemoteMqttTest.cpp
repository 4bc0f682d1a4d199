// The MQTT side of the remote view against Debian's mosquitto broker on loopback, with the real
// clients mosquitto_sub and mosquitto_pub.
#include "Clock.h"
#include "RemoteAccess.h"
#include "RemoteTestSupport.h"
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {
// A state in which both parts were read and are current. Each topic gets its own value, so a
// payload shows which field it came from. The negative grid and battery powers test signed output,
// and maxLadeStrom 16000 sets the number's upper bound in discovery.
RemoteState Sample() {
    RemoteState s;
    s.siteRead = s.stationRead = s.siteCurrent = s.stationCurrent = true;
    s.pvPower = 5400;
    s.homePower = 600;
    s.gridPower = -250;
    s.batteryPower = -1200;
    s.batterySoc = 71;
    s.mode = "direkt";
    s.connected = true;
    s.charging = true;
    s.chargePower = 3350;
    s.offeredCurrent = 14000;
    s.maxCurrent = 16000;
    s.sessionEnergy = 7250;
    s.sessionGridEnergy = 350;
    s.sessionSolarPercentage = 95;
    s.vehicle = "ID.3 Pro";
    s.stationStatus = "WB: lädt";
    s.gridImportEnergy = 812345;
    s.gridExportEnergy = 1500000;
    s.pvEnergy = 4200000;
    s.batteryChargeEnergy = 900000;
    s.batteryDischargeEnergy = 850000;
    s.totalEnergy = 2345678;
    s.maxLadeStrom = 16000;
    s.updated = 1767225600;
    return s;
}

// Each test gets its own broker in the scratch directory and a RemoteAccess under test. The
// onCommand callback and the test's Commands() both touch commands, so both take commandsLock.
class RemoteMqttTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // The tests need installed binaries at these fixed paths. When one is missing, the test is
        // skipped before access exists, which is why TearDown checks it for null.
        if (!HaveTool("/usr/sbin/mosquitto") || !HaveTool("/usr/bin/mosquitto_sub") ||
            !HaveTool("/usr/bin/mosquitto_pub"))
            GTEST_SKIP() << "mosquitto and its clients are not installed (scripts/setup)";
        broker = std::make_unique<Broker>(dir);
        // The broker's own log is printed when it fails to start.
        ASSERT_TRUE(broker->Start()) << broker->Log();
        Renew();
    }
    // A new owner, as after a restart of the program: nothing logged yet within the hour.
    void Renew() {
        // Assigning drops the previous RemoteAccess, its once-per-hour log memory with it. The
        // callback copies each command, so it stays valid after the link moves on.
        access = std::make_unique<RemoteAccess>();
        access->onCommand = [this](const RemoteCommand& c) {
            std::lock_guard<std::mutex> guard(commandsLock);
            commands.push_back(c);
        };
    }
    void TearDown() override {
        // Stopping the link before the broker goes lets it end while the broker is still there.
        if (access) access->Stop();
        // Unpins the clock so a stepped value cannot carry into the next test.
        Clock::SetMonoForTesting(nullptr);
        broker.reset();
        ScratchDirTest::TearDown();
    }
    // The loopback broker without user or password. Fernsteuerung defaults to 0, under which set
    // messages are logged as "Fernsteuerung aus" and not delivered.
    Fernzugriff Settings(int fernsteuerung = 0) const {
        Fernzugriff s;
        s.MqttServer = "127.0.0.1";
        s.MqttPort = broker->port;
        s.Fernsteuerung = fernsteuerung;
        return s;
    }
    std::unique_ptr<Subscriber> Subscribe(std::vector<std::string> topics,
                                          const std::string& name) {
        // Each subscriber writes to its own file under dir. Ready waits until it is subscribed;
        // EXPECT lets the test go on if that fails.
        auto sub = std::make_unique<Subscriber>(dir + "/" + name, broker->port, topics);
        EXPECT_TRUE(sub->Ready(broker->port));
        return sub;
    }
    // Error.log lines that contain the text.
    size_t ErrorLines(const std::string& text) const {
        // An empty text matches every line, so ErrorLines("") is the total line count.
        const std::vector<std::string> lines = ReadFileLines("Error.log");
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        });
    }
    std::vector<RemoteCommand> Commands() {
        std::lock_guard<std::mutex> guard(commandsLock);
        // Returns a copy, so callers inspect it without holding the lock.
        return commands;
    }
    bool Online(int ms = 5000) {
        return WaitUntil([&] { return access->MqttConnected(); }, ms);
    }
    // Pins the monotonic clock to a value the test steps.
    void PinClock() {
        // From now on the program sees monoMs, which starts at 1000000 and moves only when a test
        // adds to it. The hour windows and the minute's full send can then be stepped exactly.
        Clock::SetMonoForTesting([this] { return monoMs.load(); });
    }
    // Publishes the message every 300 ms until the condition holds (at most 20 times): the
    // link's subscription may still be on its way when the test starts.
    bool PublishUntil(const std::string& arguments, const std::function<bool()>& done) {
        // At most 20 rounds of a 300 ms wait, about six seconds in all. Every repeat is another
        // real message, so rejections may be sent many times here.
        for (int round = 0; round < 20; ++round) {
            Pub(broker->port, arguments);
            if (WaitUntil(done, 300)) return true;
        }
        return false;
    }

    std::unique_ptr<Broker> broker;
    std::unique_ptr<RemoteAccess> access;
    std::mutex commandsLock;
    std::vector<RemoteCommand> commands;
    std::atomic<int64_t> monoMs{1000000};
};
}  // namespace

TEST_F(RemoteMqttTest, DiscoveryConfigsAreJsonWithTheClassesHomeAssistantNeeds) {
    // One row per entity: component, object, device_class, unit, state_class, command topic,
    // the part it follows and a number's range.
    const std::vector<std::string> sensors = {
        "binary_sensor charging battery_charging - - - loadpoint -",
        "binary_sensor connected plug - - - loadpoint -",
        "sensor batteryChargeEnergy energy Wh total_increasing - site -",
        "sensor batteryDischargeEnergy energy Wh total_increasing - site -",
        "sensor batteryPower power W measurement - site -",
        "sensor batterySoc battery % measurement - site -",
        "sensor chargePower power W measurement - loadpoint -",
        "sensor gridExportEnergy energy Wh total_increasing - site -",
        "sensor gridImportEnergy energy Wh total_increasing - site -",
        "sensor gridPower power W measurement - site -",
        "sensor homePower power W measurement - site -",
        "sensor maxCurrent current mA measurement - - -",
        "sensor mode enum - - - - -",
        "sensor offeredCurrent current mA measurement - loadpoint -",
        "sensor pvEnergy energy Wh total_increasing - site -",
        "sensor pvPower power W measurement - site -",
        "sensor sessionEnergy energy Wh total_increasing - loadpoint -",
        "sensor sessionGridEnergy energy Wh total_increasing - loadpoint -",
        "sensor sessionSolarPercentage - % measurement - loadpoint -",
        "sensor stationStatus - - - - loadpoint -",
        "sensor totalEnergy energy Wh total_increasing - loadpoint -",
        "sensor vehicle - - - - - -",
    };
    // Both rounds share one broker, on first and off second. The second round can then show that
    // the controls published in the first are removed.
    for (const int fernsteuerung : {1, 0}) {
        SCOPED_TRACE(fernsteuerung);
        // A new file per round, so each round reads only what arrived after it subscribed.
        auto sub = Subscribe({"homeassistant/#"}, "discovery" + std::to_string(fernsteuerung));
        access->Apply(Settings(fernsteuerung));
        access->Publish(Sample());  // the number's range comes with the control's state
        std::vector<std::string> expected = sensors;
        if (fernsteuerung) {
            // The range the control takes: 6000 mA up to its maximum.
            expected.push_back("number maxCurrentSet current mA - orvento/loadpoint/maxCurrent/set - 6000-16000");
            expected.push_back("select modeSet - - - orvento/loadpoint/mode/set - -");
        } else {
            // Off: the controls are removed from Home Assistant, not merely left out.
            expected.push_back("number maxCurrentSet removed");
            expected.push_back("select modeSet removed");
        }
        // Sorted on both sides, since arrival order is not fixed.
        std::sort(expected.begin(), expected.end());
        // The broker hands a new subscriber the configurations it retained from the case before
        // at once; the ones of this case follow. Wait for the whole picture, not a line count.
        const std::string script = SourcePath("tests/remote/discovery_summary.py");
        std::vector<std::string> got;
        auto entities = [&] {
            const std::string summary =
                RunCommand("python3 '" + script + "' '" + sub->file + "' orvento");
            got.clear();
            // Only lines ended by a newline are kept, so a half-written last line cannot join the
            // comparison.
            for (size_t start = 0, end; (end = summary.find('\n', start)) != std::string::npos;
                 start = end + 1)
                got.push_back(summary.substr(start, end - start));
            std::sort(got.begin(), got.end());
            return got == expected;
        };
        // The result is not checked here. On timeout, the EXPECT below shows the last summary next
        // to the expected one.
        WaitUntil(entities, 20000);
        EXPECT_EQ(got, expected);
        // Stopping before the next round makes its Apply start a fresh link.
        access->Stop();
    }
}

TEST_F(RemoteMqttTest, DiscoveryIsSentAgainWhenHomeAssistantComesOnline) {
    auto sub = Subscribe({"homeassistant/sensor/+/pvPower/config"}, "again");
    access->Apply(Settings());
    access->Publish(Sample());
    ASSERT_TRUE(WaitUntil([&] { return sub->Count() >= 2; }, 5000));  // ready marker + config
    // Announcing online on the status topic must make the link resend the config, a third message.
    // It is repeated until then because the link's own subscription may still be settling.
    ASSERT_TRUE(PublishUntil("-t homeassistant/status -m online",
                             [&] { return sub->Count() >= 3; }));
    bool retained = true;
    EXPECT_NE(sub->Last("homeassistant/sensor/orvento_orvento/pvPower/config", &retained), "");
    // "offline" from Home Assistant asks for nothing.
    const size_t before = sub->Count();
    // Sent once, then a fixed wait: no new message can prove a negative sooner.
    Pub(broker->port, "-t homeassistant/status -m offline");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(sub->Count(), before);
}

TEST_F(RemoteMqttTest, StateIsRetainedSentOnChangeAndAllOfItEveryMinute) {
    // Pinned so the minute's full send cannot fire until the test steps the clock below.
    PinClock();
    auto sub = Subscribe({"orvento/site/#", "orvento/loadpoint/#"}, "state");
    access->Apply(Settings());
    // Waiting for the link first means the state is sent right away rather than held for later.
    ASSERT_TRUE(Online());
    const RemoteState state = Sample();
    access->Publish(state);
    // Twenty-four topics: twenty-two values, booleans as "true", and the two part statuses.
    // orvento/status lies outside both subscriptions and is not counted.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"site/pvPower", "5400"}, {"site/homePower", "600"}, {"site/gridPower", "-250"},
        {"site/batteryPower", "-1200"}, {"site/batterySoc", "71"}, {"loadpoint/mode", "direkt"},
        {"loadpoint/connected", "true"}, {"loadpoint/charging", "true"},
        {"loadpoint/chargePower", "3350"}, {"loadpoint/offeredCurrent", "14000"},
        {"loadpoint/maxCurrent", "16000"}, {"loadpoint/sessionEnergy", "7250"},
        {"loadpoint/sessionGridEnergy", "350"}, {"loadpoint/sessionSolarPercentage", "95"},
        {"loadpoint/vehicle", "ID.3 Pro"}, {"loadpoint/stationStatus", "WB: lädt"},
        {"site/gridImportEnergy", "812345"}, {"site/gridExportEnergy", "1500000"},
        {"site/pvEnergy", "4200000"}, {"site/batteryChargeEnergy", "900000"},
        {"site/batteryDischargeEnergy", "850000"}, {"loadpoint/totalEnergy", "2345678"},
        {"site/status", "online"}, {"loadpoint/status", "online"}};
    // Counts only orvento/ messages, leaving out the subscriber's own ready marker.
    auto sent = [&] { return sub->Count("orvento/"); };
    // At least the full set, so the test goes on as soon as every value has arrived.
    ASSERT_TRUE(WaitUntil([&] { return sent() >= expected.size(); }, 5000));
    for (const auto& [topic, payload] : expected)
        EXPECT_EQ(sub->Last("orvento/" + topic), payload) << topic;

    // A late subscriber gets every value from the broker, marked retained.
    auto late = Subscribe({"orvento/site/#", "orvento/loadpoint/#"}, "late");
    for (const auto& [topic, payload] : expected) {
        bool retained = false;
        EXPECT_EQ(late->Last("orvento/" + topic, &retained), payload) << topic;
        EXPECT_TRUE(retained) << topic;
    }

    // The same state again sends nothing; one changed value sends that value alone.
    access->Publish(state);
    RemoteState changed = state;
    changed.pvPower = 5500;
    // Only the stamp and pvPower differ, so exactly one message may follow.
    changed.updated += 2;  // the stamp alone is no reason to send
    access->Publish(changed);
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/pvPower") == "5500"; }, 3000));
    // Time for any stray extra message to show before the count is checked: 24 plus the one change
    // gives 25.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(sent(), expected.size() + 1);

    // A minute later everything is sent again although nothing changed.
    monoMs += MqttLink::kAllTopicsMs + 1000;
    // Exactly 2 × 24 + 1 = 49, so the full resend includes both statuses and sends nothing twice.
    EXPECT_TRUE(WaitUntil([&] { return sent() == 2 * expected.size() + 1; }, 3000)) << sent();
}

TEST_F(RemoteMqttTest, LastWillSaysOfflineWhenTheProcessIsKilled) {
    auto sub = Subscribe({"orvento/status"}, "status");
    Process holder;
    // A separate process holds the link, so it can be killed without affecting the test.
    holder.Start({ORVENTO_REMOTE_HOLDER, std::to_string(broker->port)}, dir + "/holder.out");
    // The holder's own word that its link is up, however slowly it runs (under an emulator
    // it takes many seconds to start).
    ASSERT_TRUE(WaitUntil([&] { return holder.Output().find("verbunden\n") != std::string::npos; },
                          60000))
        << holder.Output();
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/status") == "online"; }, 5000))
        << holder.Output();
    // SIGKILL gives the process no chance to send anything, so the offline below must come from
    // the broker's last will.
    holder.Kill(SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return sub->Last("orvento/status") == "offline"; }, 5000));
    // Retained: whoever looks later learns it too.
    auto late = Subscribe({"orvento/status"}, "late");
    bool retained = false;
    EXPECT_EQ(late->Last("orvento/status", &retained), "offline");
    EXPECT_TRUE(retained);
}

TEST_F(RemoteMqttTest, StopSaysOfflineAndEndsWithinASecond) {
    auto sub = Subscribe({"orvento/status"}, "status");
    access->Apply(Settings());
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/status") == "online"; }, 5000));
    const auto start = std::chrono::steady_clock::now();
    access->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(WaitUntil([&] { return sub->Last("orvento/status") == "offline"; }, 3000));
}

// What happens to a set message: topic, payload, retained, Fernsteuerung, and either the command
// the control gets or the kind of Error.log line.
struct SetCase {
    // The part of the topic after orvento/loadpoint/.
    const char* topic;
    const char* payload;
    bool retained;
    int fernsteuerung;
    const char* command;  // the command delivered ("Modus direkt", "Ladestrom 10000"), or nullptr
    const char* logged;   // text of the Error.log line when ignored
};

// Builds the same text as the table's command column. For example, Modus with nurSonne false from
// MQTT gives "Modus direkt über MQTT". Any other kind is printed as Ladestrom with strom.
std::string Described(const RemoteCommand& c) {
    const std::string what = c.kind == RemoteCommand::Kind::Modus
                                 ? std::string("Modus ") + (c.nurSonne ? "sonne" : "direkt")
                                 : "Ladestrom " + std::to_string(c.strom);
    return what + " über " + c.quelle;
}

TEST_F(RemoteMqttTest, SetMessagesReachTheControlOnlyWhenAllowedFreshAndInRange) {
    const SetCase cases[] = {
        {"mode/set", "direkt", false, 1, "Modus direkt über MQTT", nullptr},
        {"mode/set", "sonne", false, 1, "Modus sonne über MQTT", nullptr},
        {"mode/set", "Direkt", false, 1, "Modus direkt über MQTT", nullptr},
        {"maxCurrent/set", "10000", false, 1, "Ladestrom 10000 über MQTT", nullptr},
        {"maxCurrent/set", "100000", false, 1, "Ladestrom 100000 über MQTT", nullptr},
        {"mode/set", "direkt", false, 0, nullptr, "Fernsteuerung aus"},
        {"maxCurrent/set", "10000", false, 0, nullptr, "Fernsteuerung aus"},
        {"mode/set", "direkt", true, 1, nullptr, "retained"},
        {"maxCurrent/set", "10000", true, 1, nullptr, "retained"},
        {"maxCurrent/set", "100001", false, 1, nullptr, "außerhalb"},
        {"maxCurrent/set", "0", false, 1, nullptr, "außerhalb"},
        {"maxCurrent/set", "-6000", false, 1, nullptr, "außerhalb"},
        {"maxCurrent/set", "12.5", false, 1, nullptr, "außerhalb"},
        {"maxCurrent/set", "16A", false, 1, nullptr, "außerhalb"},
        {"mode/set", "auto", false, 1, nullptr, "unbekannter Modus"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " " + c.payload + (c.retained ? " retained" : "") +
                     " Fernsteuerung=" + std::to_string(c.fernsteuerung));
        ::unlink("Error.log");
        // A fresh owner per case, so one case's hourly suppression cannot hide the next case's
        // line.
        Renew();
        commands.clear();
        access->Apply(Settings(c.fernsteuerung));
        ASSERT_TRUE(Online());
        // -r sends it retained; the payload is single-quoted so spaces and signs reach the broker
        // unchanged.
        const std::string message = std::string(c.retained ? "-r " : "") + "-t orvento/loadpoint/" +
                                    c.topic + " -m '" + c.payload + "'";
        if (c.command) {
            ASSERT_TRUE(PublishUntil(message, [&] { return !Commands().empty(); }));
            EXPECT_EQ(Described(Commands().front()), c.command);
            // An accepted message writes nothing to Error.log.
            EXPECT_EQ(ErrorLines(""), 0u);
        } else {
            // Sent several times, logged once.
            ASSERT_TRUE(PublishUntil(message, [&] { return ErrorLines(c.logged) > 0; }));
            // Three more copies after the repeats of PublishUntil. All of them must still leave a
            // single line.
            for (int again = 0; again < 3; ++again) Pub(broker->port, message);
            if (c.fernsteuerung) {
                // A good message after them proves the bad ones were all read by now.
                ASSERT_TRUE(PublishUntil("-t orvento/loadpoint/mode/set -m sonne",
                                         [&] { return !Commands().empty(); }));
                // Only the one good command arrived, so none of the bad messages was delivered.
                EXPECT_EQ(Commands().size(), 1u);
                EXPECT_EQ(Described(Commands().front()), "Modus sonne über MQTT");
            } else {
                // With the control off, no good message can be delivered as proof, so a fixed wait
                // stands in.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                EXPECT_TRUE(Commands().empty());
            }
            EXPECT_EQ(ErrorLines(""), 1u) << ReadFileBytes("Error.log");
        }
        // -n publishes an empty retained message, which deletes the retained one. Later cases and
        // links then do not receive the old set message on subscribing.
        if (c.retained) Pub(broker->port, std::string("-r -n -t orvento/loadpoint/") + c.topic);
        access->Stop();
    }
}

TEST_F(RemoteMqttTest, RetainedSetMessageWaitingOnTheBrokerIsNotApplied) {
    Pub(broker->port, "-r -t orvento/loadpoint/mode/set -m direkt");
    access->Apply(Settings(1));
    // The stored message arrives flagged retained on subscription. It is rejected and logged once.
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("retained") == 1; }, 5000));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(RemoteMqttTest, IgnoredMessagesAreLoggedOncePerKindAndHour) {
    PinClock();
    access->Apply(Settings(1));
    ASSERT_TRUE(Online());
    const std::string bad = "-t orvento/loadpoint/maxCurrent/set -m 0";
    ASSERT_TRUE(PublishUntil(bad, [&] { return ErrorLines("außerhalb") == 1; }));
    // 3599 s after the first line, still inside the hour, so the repeat is suppressed.
    monoMs += 3599 * 1000;
    Pub(broker->port, bad);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ErrorLines("außerhalb"), 1u);
    // Now exactly 3600 s have passed, and the next rejection is logged again.
    monoMs += 1000;
    EXPECT_TRUE(PublishUntil(bad, [&] { return ErrorLines("außerhalb") == 2; }));
}

TEST_F(RemoteMqttTest, ABrokerThatVanishesIsLoggedOnceAndTheLinkComesBack) {
    access->Apply(Settings());
    access->Publish(Sample());
    ASSERT_TRUE(Online());
    broker->Stop();
    // Losing the broker writes one "verloren" line.
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("verloren") == 1; }, 5000));
    // Meanwhile the control's calls return at once.
    const auto start = std::chrono::steady_clock::now();
    // A hundred publishes within 50 ms while the broker is gone: Publish does not wait on the
    // network.
    for (int cycle = 0; cycle < 100; ++cycle) access->Publish(Sample());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    // Leaves time for several failed reconnects, none of which may add a line.
    std::this_thread::sleep_for(std::chrono::seconds(3));  // a few failed reconnects
    ASSERT_TRUE(broker->Start());
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("wieder da") == 1; }, 20000));
    // The new broker learns everything again: status and the retained state.
    auto sub = Subscribe({"orvento/#"}, "back");
    EXPECT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/pvPower") == "5400"; }, 5000));
    EXPECT_EQ(sub->Last("orvento/status"), "online");
    // Only the loss and the return lines mention MQTT; the failed reconnects added none.
    EXPECT_EQ(ErrorLines("MQTT"), 2u) << ReadFileBytes("Error.log");
}

TEST_F(RemoteMqttTest, AnAbsentBrokerCostsTheControlNothingAndIsLoggedOnce) {
    PinClock();
    broker->Stop();
    auto start = std::chrono::steady_clock::now();
    access->Apply(Settings());
    for (int cycle = 0; cycle < 100; ++cycle) access->Publish(Sample());
    // With the broker down from the start, Apply and a hundred Publish calls together stay under
    // 100 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // No line before kUnreachableMs has passed on the pinned clock.
    EXPECT_EQ(ErrorLines(""), 0u);
    monoMs += MqttLink::kUnreachableMs;
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("nicht erreichbar") == 1; }, 3000));
    // Ten more minutes of tries, still the single line.
    monoMs += 600 * 1000;
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ErrorLines(""), 1u);
    // Stopping does not wait for the growing pause between tries.
    start = std::chrono::steady_clock::now();
    access->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(RemoteMqttTest, AWrongPasswordIsRetriedAndLoggedOnce) {
    // The fixture's access is stopped and its broker dropped, so only the secured broker runs.
    access->Stop();
    broker.reset();
    Broker secured(dir, "pellumo", "richtig");
    ASSERT_TRUE(secured.Start()) << secured.Log();
    Fernzugriff settings;
    settings.MqttServer = "127.0.0.1";
    settings.MqttPort = secured.port;
    settings.MqttBenutzer = "pellumo";
    settings.MqttPasswort = "falsch";
    access->Apply(settings);
    // The refused login writes one "abgelehnt" line.
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("abgelehnt") == 1; }, 5000));
    // It keeps trying in the background (1 s, 2 s, ...), without another line.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = secured.Log();
            size_t refused = 0;
            // Counts refused logins in the broker's log; three show the link kept retrying.
            for (size_t at = log.find("not authorised"); at != std::string::npos;
                 at = log.find("not authorised", at + 1))
                ++refused;
            return refused >= 3;
        },
        10000))
        << secured.Log();
    EXPECT_EQ(ErrorLines(""), 1u);
    EXPECT_FALSE(access->MqttConnected());

    settings.MqttPasswort = "richtig";
    // Applying new settings replaces the failing link with one that logs in.
    access->Apply(settings);
    EXPECT_TRUE(Online());
    // The subscriber needs the same credentials to read the status.
    Subscriber sub(dir + "/secured", secured.port, {"orvento/status"},
                   {"-u", "pellumo", "-P", "richtig"});
    EXPECT_TRUE(WaitUntil([&] { return sub.Last("orvento/status") == "online"; }, 5000));
    // Stopped while secured still exists; it is destroyed at the end of this scope, before
    // TearDown runs.
    access->Stop();
}

TEST_F(RemoteMqttTest, NothingIsSentBeforeTheFirstReadingAndOldReadingsGoOffline) {
    auto sub = Subscribe({"orvento/#"}, "first");
    access->Apply(Settings());
    ASSERT_TRUE(Online());
    // The state the control publishes at its start, before any device has answered.
    RemoteState start;
    start.mode = "direkt";
    start.maxCurrent = 16000;
    start.updated = 1767225600;
    access->Publish(start);
    // Both parts report offline while nothing has been read.
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/loadpoint/status") == "offline"; }, 5000));
    EXPECT_EQ(sub->Last("orvento/site/status"), "offline");
    EXPECT_EQ(sub->Last("orvento/loadpoint/mode"), "direkt");  // the program's own values
    EXPECT_EQ(sub->Last("orvento/loadpoint/maxCurrent"), "16000");
    // Last returns "" for a topic never seen, so these readings were not published at all.
    for (const char* unread : {"site/pvPower", "site/batterySoc", "site/gridImportEnergy",
                               "loadpoint/connected", "loadpoint/sessionEnergy",
                               "loadpoint/sessionGridEnergy", "loadpoint/totalEnergy"})
        EXPECT_EQ(sub->Last(std::string("orvento/") + unread), "") << unread;

    // The first reading sends the values and makes both parts available.
    access->Publish(Sample());
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/pvPower") == "5400"; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/status") == "online"; }, 2000));
    EXPECT_EQ(sub->Last("orvento/loadpoint/status"), "online");
    EXPECT_EQ(sub->Last("orvento/loadpoint/sessionEnergy"), "7250");

    // Readings that have grown old: that part goes offline, its last values are not re-sent
    // as zeros.
    RemoteState old = Sample();
    // Only the site's flag drops, so only the site goes offline.
    old.siteCurrent = false;
    access->Publish(old);
    EXPECT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/status") == "offline"; }, 3000));
    EXPECT_EQ(sub->Last("orvento/loadpoint/status"), "online");
    // The site's last value stays on the broker.
    EXPECT_EQ(sub->Last("orvento/site/pvPower"), "5400");
}


TEST_F(RemoteMqttTest, ABrokerThatDropsPacketsNeverHoldsTheCaller) {
    // Packets to this loopback address are dropped, so a connect to it waits unanswered. The test
    // is skipped when that cannot be set up.
    DroppedAddress dropped("127.0.0.77");
    if (!dropped.active) GTEST_SKIP() << dropped.reason;
    Fernzugriff lost = Settings();
    lost.MqttServer = "127.0.0.77";
    int64_t longest = 0;
    // Records the slowest of the timed calls across all rounds.
    auto timed = [&](const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        longest = std::max(longest, MsSince(start));
    };
    for (int round = 0; round < 3; ++round) {
        timed([&] { access->Apply(lost); });
        access->Publish(Sample());
        // The connect is under way (its SYN unanswered) when the user changes the address.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_FALSE(access->MqttConnected());
        timed([&] { access->Apply(Settings()); });
        EXPECT_TRUE(Online()) << "the new address works at once";
        timed([&] { access->Apply(lost); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        timed([&] { access->Stop(); });
    }
    std::printf("longest call while the broker drops packets: %lld ms\n", (long long)longest);
    // Every Apply and Stop, even during an unanswered connect, stays under 300 ms.
    EXPECT_LT(longest, 300);
    // No link is left behind waiting for the dead address.
    EXPECT_EQ(MqttLink::Ending(), 0);
}

TEST_F(RemoteMqttTest, ALinkWaitingOnASlowNameLookupIsLeftToEndOnItsOwn) {
    // The name server on a loopback address whose packets are dropped: the lookup waits.
    SlowNameLookups lookups(dir);
    if (!lookups.active) GTEST_SKIP() << lookups.reason;
    Fernzugriff slow = Settings();
    slow.MqttServer = "broker.example.com";
    auto start = std::chrono::steady_clock::now();
    access->Apply(slow);
    // Apply returns within 100 ms while the lookup hangs.
    EXPECT_LT(MsSince(start), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the lookup is under way
    start = std::chrono::steady_clock::now();
    access->Stop();
    const int64_t stopMs = MsSince(start);
    std::printf("stop while the name lookup waits: %lld ms\n", (long long)stopMs);
    // Stop waits about kStopMs for the link, then leaves it, within −50 to +300 ms.
    EXPECT_GE(stopMs, RemoteAccess::kStopMs - 50);
    EXPECT_LT(stopMs, RemoteAccess::kStopMs + 300);
    // The abandoned link is counted until its lookup gives up, within 30 s below.
    EXPECT_EQ(MqttLink::Ending(), 1);
    // Meanwhile a new link works, and the old one ends by itself once the lookup gives up.
    access->Apply(Settings());
    EXPECT_TRUE(Online());
    EXPECT_TRUE(WaitUntil([] { return MqttLink::Ending() == 0; }, 30000));
}

TEST_F(RemoteMqttTest, ANameThatDoesNotResolveNeverHoldsTheCallerAndIsLoggedOnce) {
    PinClock();
    Fernzugriff nowhere = Settings();
    nowhere.MqttServer = "broker.invalid";
    const auto start = std::chrono::steady_clock::now();
    access->Apply(nowhere);
    for (int cycle = 0; cycle < 100; ++cycle) access->Publish(Sample());
    EXPECT_LT(MsSince(start), 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    monoMs += MqttLink::kUnreachableMs;
    ASSERT_TRUE(WaitUntil([&] { return ErrorLines("nicht erreichbar") == 1; }, 3000));
    // The log line names the server as host:port.
    EXPECT_NE(ReadFileBytes("Error.log").find("broker.invalid:" + std::to_string(broker->port)),
              std::string::npos);
    monoMs += 600 * 1000;  // many tries later: still the one line
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ErrorLines(""), 1u);
    const auto stop = std::chrono::steady_clock::now();
    access->Stop();
    // Stop returns within 1.2 s, even after many failed tries.
    EXPECT_LT(MsSince(stop), 1200);
}

TEST_F(RemoteMqttTest, ACounterNeverGoesBelowWhatTheBrokerHoldsFromAnEarlierRun) {
    // What a run that was killed before its next save had sent.
    Pub(broker->port, "-r -t orvento/site/pvEnergy -m 5000");
    Pub(broker->port, "-r -t orvento/loadpoint/totalEnergy -m 777");
    // Not a whole number, so it cannot act as a floor.
    Pub(broker->port, "-r -t orvento/site/gridExportEnergy -m 12.5");  // no counter's payload
    std::mutex toldLock;
    std::vector<std::string> told;
    // Called for each retained counter the link reads back from the broker.
    access->onCounter = [&](const std::string& topic, int64_t wh) {
        std::lock_guard<std::mutex> guard(toldLock);
        told.push_back(topic + " " + std::to_string(wh));
    };
    auto sub = Subscribe({"orvento/site/+", "orvento/loadpoint/totalEnergy"}, "floor");
    access->Apply(Settings());
    RemoteState s = Sample();
    s.pvEnergy = 10;  // this run's own count, from a file saved long ago
    s.totalEnergy = 2000;
    s.gridExportEnergy = 3;
    access->Publish(s);
    // The last value to arrive shows the state was published. 3 stands, since the retained "12.5"
    // gave no floor.
    ASSERT_TRUE(WaitUntil([&] { return sub->Last("orvento/site/gridExportEnergy") == "3"; }, 5000));
    // The broker's 5000 exceeds this run's 10, so 5000 is sent.
    EXPECT_EQ(sub->Last("orvento/site/pvEnergy"), "5000");
    // The run's 2000 exceeds the broker's 777, so 2000 is sent.
    EXPECT_EQ(sub->Last("orvento/loadpoint/totalEnergy"), "2000");
    // Every pvEnergy line, the retained one included, must read 5000, so the link never sent 10.
    for (const std::string& line : sub->Lines()) {
        if (line.find("orvento/site/pvEnergy ") != std::string::npos) {
            EXPECT_EQ(line.substr(line.rfind(' ') + 1), "5000") << "never below what was sent";
        }
    }
    // The lock is held in case the callback is still running.
    std::lock_guard<std::mutex> guard(toldLock);
    std::sort(told.begin(), told.end());
    // Both parsed counters are reported, 777 included though it lost to 2000; the non-numeric one
    // is left out.
    EXPECT_EQ(told, (std::vector<std::string>{"loadpoint/totalEnergy 777", "site/pvEnergy 5000"}));
}
