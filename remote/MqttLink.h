// The link to the MQTT broker: state topics, Home Assistant discovery, set topics.
#pragma once
#include "ErrorThrottle.h"
#include "Fernzugriff.h"
#include "RemoteCommand.h"
#include "RemoteState.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// One thread of its own does all the waiting: it resolves the broker's name, connects without
// blocking, runs libmosquitto's loop in steps of kStepMs, reconnects with growing waits and
// sends what changed. It looks at `stopping` after every step, so it ends within one step of
// Stop() unless the system's name lookup holds it; nobody ever joins it while it may wait.
// Publish() only copies, so the control never waits on a broker either.
class MqttLink {
public:
    using CommandHandler = std::function<void(const RemoteCommand&)>;
    // Told, on the link's thread, what the broker holds of a lifetime counter from an earlier
    // run: its topic below "<Thema>/" and Wh.
    using CounterHandler = std::function<void(const std::string&, int64_t)>;

    // A broker that has not answered this long after the start is logged as gone.
    static constexpr int64_t kUnreachableMs = 10000;
    // Counters wait this long after a connect for the broker's retained values of them.
    static constexpr int64_t kCounterGraceMs = 1000;
    // Every state topic is sent again after this long, changed or not.
    static constexpr int64_t kAllTopicsMs = 60000;
    // The longest wait of one step of the link's thread.
    static constexpr int kStepMs = 100;

    MqttLink(const Fernzugriff& settings, CommandHandler onCommand,
             std::shared_ptr<ErrorThrottle> throttle, CounterHandler onCounter = nullptr);
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;
    // Asks the thread to end and waits for it (without bound: see EndWithin).
    ~MqttLink();

    // Starts the link's thread; returns at once.
    void Start();
    // Tells the thread to say goodbye ("offline" through the last will) and to end; returns at
    // once. The destructor then waits for the end.
    void RequestStop();
    // The state to send; copied, sent by the link's thread.
    void Publish(const RemoteState& state);
    bool Connected() const { return connected; }

    // Ends and deletes the link on a thread of its own and waits at most waitMs for that. A
    // link that takes longer (its thread waits on a name lookup) is left to end on its own;
    // false then.
    static bool EndWithin(std::unique_ptr<MqttLink> link, int waitMs);
    // Links left to end on their own that have not ended yet.
    static int Ending();

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    void Run();
    bool Step();
    void TryConnect();
    void Connect();
    void Refused(int rc);
    void Disconnected(int rc);
    void Goodbye();
    void Message(const std::string& topic, const std::string& payload, bool retained);
    void SetMessage(const std::string& topic, const std::string& payload, bool retained);
    void PublisherWork();
    void SendDiscovery(int maxLadeStrom);
    void SendState(const RemoteState& state);
    void Send(const std::string& topic, const std::string& payload);

    const Fernzugriff settings;
    const std::string base;  // "<Thema>" as UTF-8
    // Made once: the thread only reads these, never converts a shared wxString.
    const std::string server, user, password;
    const wxString brokerText;  // "server:port" for the log
    const CommandHandler onCommand;
    const CounterHandler onCounter;
    // Shared: a link left to end on its own may outlive its owner.
    const std::shared_ptr<ErrorThrottle> throttle;
    mosquitto* client = nullptr;  // the link's thread alone uses it once started
    std::thread thread;
    std::atomic<bool> connected{false};
    bool socketOpen = false;  // a connect is under way or the link is up (the thread's own)

    std::mutex lock;  // guards everything below
    std::condition_variable wakeup;
    bool stopping = false;
    bool hasState = false, dirty = false;
    bool sendDiscovery = false, sendAll = false;
    bool outageLogged = false;  // an Error.log line told that the broker is gone
    int64_t downSinceMs = 0;    // monotonic time the link went down (or started)
    int64_t nextAllMs = 0;
    int64_t retryAtMs = 0, retryWaitMs = 1000;  // next connect attempt, growing 1 s ... 60 s
    int discoveredMax = -1;  // the number entity's maximum the broker holds from us
    RemoteState state;
    std::map<std::string, std::string> sent;  // topic -> payload the broker holds from us
    // The link's thread's own: what the broker held of each lifetime counter when we came
    // (a run that was killed may have sent more than its last save kept), and the time from
    // which counters are sent, once those retained values have had time to arrive.
    // A network wait, not a rule of the program's time: on the steady clock, not Clock's.
    std::map<std::string, int64_t> floors;
    std::chrono::steady_clock::time_point countersFrom;
    bool countersHeld = false;  // counters were held back and wait for countersFrom
};
