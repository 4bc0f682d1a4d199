// The link to the MQTT broker on libmosquitto, driven by a thread of our own.
#include "MqttLink.h"
#include "Clock.h"
#include "Discovery.h"
#include "Globals.h"
#include "StateValues.h"
#include <algorithm>
#include <chrono>
#include <future>
#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace {
constexpr int kKeepAliveS = 30;  // also the longest a connect may stay unanswered
// The reconnect wait runs 1, 2, 4, 8, 16, 32 s and then stays at this cap. Connect() resets it to
// 1 s.
constexpr int64_t kLongestRetryMs = 60000;

// Counts links handed to EndWithin whose deleting thread has not finished yet. It is atomic
// because detached threads decrement it.
std::atomic<int> ending{0};

// mosquitto_lib_init runs once per process however many links start. call_once also makes a
// concurrent caller wait until the first call is done.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A payload as it may stand in a log line: short, one line, printable.
wxString Shown(const std::string& payload) {
    // Keeps the first 40 bytes and turns control characters and DEL into '?'. A 50-byte payload
    // shows as 40 characters plus "...".
    std::string text = payload.substr(0, 40);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return wxString::FromUTF8(text.c_str()) + (payload.size() > 40 ? "..." : "");
}
}  // namespace

// Every string the thread needs is converted to UTF-8 here, on the constructing thread.
MqttLink::MqttLink(const Fernzugriff& s, CommandHandler handler, std::shared_ptr<ErrorThrottle> t,
                   CounterHandler counter)
    : settings(s),
      base(BaseTopic(s.MqttThema)),
      server(s.MqttServer.utf8_str()),
      user(s.MqttBenutzer.utf8_str()),
      password(s.MqttPasswort.utf8_str()),
      brokerText(wxString::Format("%s:%d", s.MqttServer, s.MqttPort)),
      onCommand(std::move(handler)),
      onCounter(std::move(counter)),
      throttle(std::move(t)) {}

// join() waits without bound, so the client is destroyed only after the thread that uses it has
// ended.
MqttLink::~MqttLink() {
    RequestStop();
    if (thread.joinable()) thread.join();
    if (client) mosquitto_destroy(client);
}

// Must run once before the thread exists. If mosquitto_new fails, no thread starts and the
// destructor's join is skipped.
void MqttLink::Start() {
    InitLibrary();
    // Passing `this` as user data lets the static callbacks find their link.
    client = mosquitto_new(nullptr, true, this);  // the broker names the client
    if (!client) return;
    // Version 5 is needed for the subscription option and the disconnect reason code used below.
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    const std::string status = base + "/status";
    // The retained QoS 1 will is set before any connect, so the broker holds "offline" for a link
    // that vanishes.
    mosquitto_will_set(client, status.c_str(), 7, "offline", 1, true);
    if (!user.empty())
        mosquitto_username_pw_set(client, user.c_str(), password.empty() ? nullptr : password.c_str());
    mosquitto_connect_callback_set(client, &MqttLink::OnConnect);
    mosquitto_disconnect_callback_set(client, &MqttLink::OnDisconnect);
    mosquitto_message_callback_set(client, &MqttLink::OnMessage);
    {
        // downSinceMs starts the outage clock even for a broker never reached. retryAtMs set to
        // now makes the first Step connect at once.
        std::lock_guard<std::mutex> guard(lock);
        downSinceMs = Clock::MonoMs();
        nextAllMs = downSinceMs + kAllTopicsMs;
        retryAtMs = downSinceMs;
    }
    thread = std::thread([this] { Run(); });
}

void MqttLink::RequestStop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wakeup.notify_all();
}

// RequestStop comes first so the thread leaves its loop. The destructor's join then runs on a
// detached thread. The promise is shared so that thread can still set it after this call has
// returned on timeout.
bool MqttLink::EndWithin(std::unique_ptr<MqttLink> link, int waitMs) {
    if (!link) return true;
    link->RequestStop();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    // Incremented before the thread starts, so Ending() never misses a link that is still ending.
    ++ending;
    std::thread([gone = std::move(link), done]() mutable {
        gone.reset();
        --ending;
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
}

int MqttLink::Ending() { return ending; }

// Only copies under the lock. PublisherWork sees the new state through `dirty` within about one
// step.
void MqttLink::Publish(const RemoteState& s) {
    std::lock_guard<std::mutex> guard(lock);
    state = s;
    hasState = dirty = true;
}

// Step, PublisherWork and Goodbye all run on this one thread, so the client and libmosquitto's
// callbacks are used by one thread only.
void MqttLink::Run() {
    while (Step()) PublisherWork();
    Goodbye();
}

// One step of the link's thread: at most kStepMs in libmosquitto's loop or waiting for the next
// connect. False once the link is to end.
bool MqttLink::Step() {
    {
        std::unique_lock<std::mutex> guard(lock);
        if (stopping) return false;
        if (!socketOpen) {
            // While no socket is open, this waits up to kStepMs; RequestStop's notify cuts the
            // wait short.
            wakeup.wait_for(guard, std::chrono::milliseconds(kStepMs), [this] { return stopping; });
            if (stopping) return false;
            // Returning true without a connect still lets PublisherWork run every step, which is
            // how the outage line gets logged.
            if (Clock::MonoMs() < retryAtMs) return true;
        }
    }
    // socketOpen is read outside the lock because only this thread writes it.
    if (!socketOpen) {
        TryConnect();
        return true;
    }
    // Handles at most one packet per call, waiting up to kStepMs. The connect, disconnect and
    // message callbacks run inside this call.
    if (mosquitto_loop(client, kStepMs, 1) == MOSQ_ERR_SUCCESS) return true;
    // The connection is gone, refused, or was never answered within the keep-alive.
    socketOpen = false;
    connected = false;
    std::lock_guard<std::mutex> guard(lock);
    retryAtMs = Clock::MonoMs() + retryWaitMs;
    retryWaitMs = std::min(retryWaitMs * 2, kLongestRetryMs);
    return true;
}

// Resolves the name (the one wait that may take long) and starts a connect without waiting
// for it; a failure is tried again after the growing wait.
void MqttLink::TryConnect() {
    // Success means only that the socket is under way. The broker's answer arrives later through
    // OnConnect during mosquitto_loop.
    const int rc = mosquitto_connect_async(client, server.c_str(), settings.MqttPort, kKeepAliveS);
    if (rc == MOSQ_ERR_SUCCESS) {
        socketOpen = true;
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    retryAtMs = Clock::MonoMs() + retryWaitMs;
    retryWaitMs = std::min(retryWaitMs * 2, kLongestRetryMs);
}

// Ending with the will tells everyone "offline" at once; a plain goodbye would leave "online".
void MqttLink::Goodbye() {
    // A disconnect is sent only when the broker had accepted the link. Clearing both flags makes
    // Connected() report false afterwards.
    if (socketOpen && connected)
        mosquitto_disconnect_v5(client, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
    socketOpen = false;
    connected = false;
}

// rc 0 means the broker accepted the connect; any other value is its refusal reason.
void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    if (rc == 0) link->Connect();
    else link->Refused(rc);
}

void MqttLink::Refused(int rc) {
    std::lock_guard<std::mutex> guard(lock);
    // A broker refusing every retry produces one line per outage; Connect() clears the flag.
    if (outageLogged) return;
    outageLogged = true;
    clogg.LogEntryError("MQTT Anmeldung bei " + brokerText + " abgelehnt: " +
                        wxString::FromUTF8(mosquitto_reason_string(rc)));
}

void MqttLink::Connect() {
    const std::string status = base + "/status";
    // The retained "online" replaces the will's "offline" for every subscriber.
    mosquitto_publish(client, nullptr, status.c_str(), 6, "online", 1, true);
    // Retain-as-published: a retained set message must be told apart from a fresh one.
    for (const char* topic : {"/loadpoint/mode/set", "/loadpoint/maxCurrent/set"})
        mosquitto_subscribe_v5(client, nullptr, (base + topic).c_str(), 1,
                               MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
    if (settings.HomeAssistant)
        mosquitto_subscribe(client, nullptr, "homeassistant/status", 1);
    // A counter never goes below what the broker holds from an earlier run: after a crash the
    // file holds less than was sent, and a meter that falls counts twice in Home Assistant.
    for (const std::string& topic : LifetimeCounterTopics())
        mosquitto_subscribe(client, nullptr, (base + "/" + topic).c_str(), 0);
    // Counters are held back for the grace time so the retained values can fill `floors` first.
    // countersHeld makes PublisherWork run once the grace is over, even if nothing else changed.
    countersFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCounterGraceMs);
    countersHeld = true;
    std::lock_guard<std::mutex> guard(lock);
    connected = true;
    // A successful connect restarts the backoff at 1 s.
    retryWaitMs = 1000;
    sendDiscovery = settings.HomeAssistant != 0;
    // sendAll makes PublisherWork clear `sent`, so every topic is published again to this
    // connection.
    sendAll = true;
    if (outageLogged) clogg.LogEntryError("MQTT Verbindung zu " + brokerText + " wieder da");
    outageLogged = false;
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int rc) {
    static_cast<MqttLink*>(self)->Disconnected(rc);
}

void MqttLink::Disconnected(int rc) {
    // exchange tells whether the link had been up. Only then does the outage clock restart.
    const bool wasUp = connected.exchange(false);
    std::lock_guard<std::mutex> guard(lock);
    if (wasUp) downSinceMs = Clock::MonoMs();
    // rc 0 is a disconnect the client asked for. That case, a link never up, a stop, or an outage
    // already logged adds no line.
    if (rc == 0 || !wasUp || stopping || outageLogged) return;
    outageLogged = true;
    clogg.LogEntryError("MQTT Verbindung zu " + brokerText + " verloren");
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    if (!m || !m->topic) return;
    // The payload pointer may be null when the length is 0; the string is then empty.
    const std::string payload(static_cast<const char*>(m->payload),
                              m->payload ? static_cast<size_t>(m->payloadlen) : 0);
    static_cast<MqttLink*>(self)->Message(m->topic, payload, m->retain);
}

void MqttLink::Message(const std::string& topic, const std::string& payload, bool retained) {
    // Matches "<base>/" as a prefix; `name` is the rest of the topic.
    if (topic.compare(0, base.size() + 1, base + "/") == 0) {
        const std::string name = topic.substr(base.size() + 1);
        const auto& counters = LifetimeCounterTopics();
        if (std::find(counters.begin(), counters.end(), name) != counters.end()) {
            const std::optional<int64_t> value = CounterValue(payload);
            // Only retained numbers count. The echo of this link's own counter publish arrives
            // without the retain flag on these plain subscriptions and is dropped.
            if (!retained || !value) return;
            // A missing floor starts at 0 and only rises. With retained 12000 then 11500, the
            // floor stays 12000, while onCounter hears both values.
            floors[topic] = std::max(floors[topic], *value);
            if (onCounter) onCounter(name, *value);
            return;
        }
    }
    // Home Assistant announcing "online" after its restart gets discovery and all topics again.
    if (topic == "homeassistant/status") {
        if (payload != "online") return;
        std::lock_guard<std::mutex> guard(lock);
        sendDiscovery = settings.HomeAssistant != 0;
        sendAll = true;
        return;
    }
    SetMessage(topic, payload, retained);
}

// A rejected message: one Error.log line per topic and cause and hour.
void MqttLink::SetMessage(const std::string& topic, const std::string& payload, bool retained) {
    const wxString where = wxString::FromUTF8(topic.c_str()) + " \"" + Shown(payload) + "\"";
    // Checks run in this order: remote control off, retained, then the value. The throttle key
    // joins the topic and the cause, so each pair is limited separately.
    if (!settings.Fernsteuerung) {
        throttle->Log(topic + " aus", "Fernsteuerung aus (Fernsteuerung=0), ignoriert: " + where);
        return;
    }
    // Retain-as-published keeps the retain flag on delivery. A command left retained on the broker
    // is therefore ignored at each connect instead of running again.
    if (retained) {
        throttle->Log(topic + " retained",
                      "Fernsteuerung: gespeicherte (retained) Nachricht ignoriert: " + where);
        return;
    }
    // Any topic other than the mode topic is parsed as a current.
    const bool mode = topic == base + "/loadpoint/mode/set";
    std::optional<RemoteCommand> command =
        mode ? RemoteCommand::ParseMode(payload) : RemoteCommand::ParseCurrent(payload);
    if (!command) {
        throttle->Log(topic + " wert", mode ? "Fernsteuerung: unbekannter Modus ignoriert: " + where
                                            : "Fernsteuerung: Wert außerhalb des Bereichs ignoriert: " +
                                                  where);
        return;
    }
    command->quelle = "MQTT";
    if (onCommand) onCommand(*command);
}

// Sends what is due; on the link's thread between the steps of libmosquitto's loop.
void MqttLink::PublisherWork() {
    // The decision and the state copy happen under the lock. Publishing happens after unlock, so
    // Publish() never waits on libmosquitto.
    std::unique_lock<std::mutex> guard(lock);
    const int64_t now = Clock::MonoMs();
    if (!connected) {
        // Example: started at 0 and never connected, the line is written at the first step at or
        // after 10000 ms, once per outage.
        if (!outageLogged && now - downSinceMs >= kUnreachableMs) {
            outageLogged = true;
            clogg.LogEntryError("MQTT Broker " + brokerText + " nicht erreichbar");
        }
        return;
    }
    if (!hasState) return;  // nothing is sent before the control's first state
    // Discovery is also sent again when the maximum charge current differs from the one the broker
    // holds (-1 before any).
    const bool discovery = settings.HomeAssistant &&
                           (sendDiscovery || discoveredMax != state.maxLadeStrom);
    const bool all = sendAll || now >= nextAllMs;
    // Counters held back during the grace force a pass once the grace is over.
    const bool held = countersHeld && std::chrono::steady_clock::now() >= countersFrom;
    if (!discovery && !all && !dirty && !held) return;
    // An empty `sent` makes Send publish every topic even when unchanged; the next full pass is
    // due in kAllTopicsMs.
    if (all) {
        sent.clear();
        nextAllMs = now + kAllTopicsMs;
    }
    // The flags are cleared before sending, so a Publish() arriving meanwhile sets `dirty` again
    // and is sent on the next step.
    sendDiscovery = sendAll = dirty = false;
    const RemoteState copy = state;
    guard.unlock();
    if (discovery) SendDiscovery(copy.maxLadeStrom);
    SendState(copy);
}

void MqttLink::SendDiscovery(int maxLadeStrom) {
    for (const DiscoveryMessage& config : DiscoveryConfigs(settings, maxLadeStrom))
        mosquitto_publish(client, nullptr, config.topic.c_str(),
                          static_cast<int>(config.payload.size()), config.payload.data(), 1, true);
    std::lock_guard<std::mutex> guard(lock);
    // Recorded under the lock because PublisherWork compares it there.
    discoveredMax = maxLadeStrom;
}

void MqttLink::SendState(const RemoteState& s) {
    const auto& counters = LifetimeCounterTopics();
    const bool countersDue = std::chrono::steady_clock::now() >= countersFrom;
    // Records whether counters were skipped in this pass, which PublisherWork uses to wake up
    // later.
    countersHeld = !countersDue;
    for (const auto& [name, payload] : StateTopics(s)) {
        const std::string topic = base + "/" + name;
        if (std::find(counters.begin(), counters.end(), name) == counters.end()) {
            Send(topic, payload);
            continue;
        }
        if (!countersDue) continue;
        const auto floor = floors.find(topic);
        const std::optional<int64_t> value = CounterValue(payload);
        // A local counter below what the broker held is sent as the floor instead. Example: floor
        // 12000 and state 11800 send "12000", so the meter does not fall.
        if (floor != floors.end() && value && *value < floor->second)
            Send(topic, std::to_string(floor->second));
        else
            Send(topic, payload);
    }
}

void MqttLink::Send(const std::string& topic, const std::string& payload) {
    const auto known = sent.find(topic);
    // An unchanged payload is skipped, so only changes reach the broker between full passes.
    if (known != sent.end() && known->second == payload) return;
    const int rc = mosquitto_publish(client, nullptr, topic.c_str(),
                                     static_cast<int>(payload.size()), payload.data(), 0, true);
    // A failed publish is forgotten, so the next pass tries that topic again.
    if (rc == MOSQ_ERR_SUCCESS) sent[topic] = payload;
    else sent.erase(topic);
}
