// The link to the MQTT broker: state topics, Home Assistant discovery, set topics.
#pragma once
#include "ErrorThrottle.h"
#include "Fernzugriff.h"
#include "RemoteCommand.h"
#include "RemoteState.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// Two threads do the waiting: libmosquitto's network thread (connect, reconnect with growing
// waits up to a minute, receive) and a publisher that sends what changed and, every 60 s, all
// of it. Publish() only copies and wakes the publisher, so the control never waits on a broker.
class MqttLink {
public:
    using CommandHandler = std::function<void(const RemoteCommand&)>;

    // A broker that has not answered this long after the start is logged as gone.
    static constexpr int64_t kUnreachableMs = 10000;
    // Every state topic is sent again after this long, changed or not.
    static constexpr int64_t kAllTopicsMs = 60000;

    MqttLink(const Fernzugriff& settings, CommandHandler onCommand, ErrorThrottle& throttle);
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;
    ~MqttLink() { Stop(); }

    // Starts connecting in the background; returns at once.
    void Start();
    // Says goodbye ("offline" through the last will) and ends both threads.
    void Stop();
    // The state to send; copied, sent by the publisher.
    void Publish(const RemoteState& state);
    bool Connected() const { return connected; }

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    void Connect();
    void Disconnected(int rc);
    void Message(const std::string& topic, const std::string& payload, bool retained);
    void SetMessage(const std::string& topic, const std::string& payload, bool retained);
    void RunPublisher();
    void Reconnect();
    void SendDiscovery();
    void SendState(const RemoteState& state);

    const Fernzugriff settings;
    const std::string base;  // "<Thema>" as UTF-8
    // Made once: the threads only read these, never convert a shared wxString.
    const std::string server, user, password;
    const wxString brokerText;  // "server:port" for the log
    const CommandHandler onCommand;
    ErrorThrottle& throttle;
    mosquitto* client = nullptr;
    std::thread publisher;
    std::atomic<bool> connected{false};

    std::mutex lock;  // guards everything below
    std::condition_variable wakeup;
    bool stopping = false;
    bool hasState = false, dirty = false;
    bool sendDiscovery = false, sendAll = false;
    bool outageLogged = false;  // an Error.log line told that the broker is gone
    int64_t downSinceMs = 0;    // monotonic time the link went down (or started)
    int64_t nextAllMs = 0;
    // libmosquitto gives up after a refused login; the publisher then tries again itself, with
    // the same growing waits (1 s, 2 s, ... 60 s) as libmosquitto's own reconnects.
    bool refused = false;
    int64_t retryAtMs = 0, retryWaitMs = 1000;
    RemoteState state;
    std::map<std::string, std::string> sent;  // topic -> payload the broker holds from us
};
