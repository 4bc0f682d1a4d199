// The link to the MQTT broker on libmosquitto.
#include "MqttLink.h"
#include "Clock.h"
#include "Discovery.h"
#include "Globals.h"
#include "StateValues.h"
#include <algorithm>
#include <mosquitto.h>
#include <mqtt_protocol.h>

namespace {
constexpr int kKeepAliveS = 30;

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// A payload as it may stand in a log line: short, one line, printable.
wxString Shown(const std::string& payload) {
    std::string text = payload.substr(0, 40);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return wxString::FromUTF8(text.c_str()) + (payload.size() > 40 ? "..." : "");
}
}  // namespace

MqttLink::MqttLink(const Fernzugriff& s, CommandHandler handler, ErrorThrottle& t)
    : settings(s),
      base(BaseTopic(s.MqttThema)),
      server(s.MqttServer.utf8_str()),
      user(s.MqttBenutzer.utf8_str()),
      password(s.MqttPasswort.utf8_str()),
      brokerText(wxString::Format("%s:%d", s.MqttServer, s.MqttPort)),
      onCommand(std::move(handler)),
      throttle(t) {}

void MqttLink::Start() {
    InitLibrary();
    client = mosquitto_new(nullptr, true, this);  // the broker names the client
    if (!client) return;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    const std::string status = base + "/status";
    mosquitto_will_set(client, status.c_str(), 7, "offline", 1, true);
    if (!user.empty())
        mosquitto_username_pw_set(client, user.c_str(), password.empty() ? nullptr : password.c_str());
    mosquitto_reconnect_delay_set(client, 1, 60, true);
    mosquitto_connect_callback_set(client, &MqttLink::OnConnect);
    mosquitto_disconnect_callback_set(client, &MqttLink::OnDisconnect);
    mosquitto_message_callback_set(client, &MqttLink::OnMessage);
    {
        std::lock_guard<std::mutex> guard(lock);
        downSinceMs = Clock::MonoMs();
        nextAllMs = downSinceMs + kAllTopicsMs;
    }
    // The first connect resolves the server's name, which may wait on DNS: the publisher does it.
    publisher = std::thread([this] {
        mosquitto_connect_async(client, server.c_str(), settings.MqttPort, kKeepAliveS);
        mosquitto_loop_start(client);
        RunPublisher();
    });
}

void MqttLink::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wakeup.notify_all();
    if (publisher.joinable()) publisher.join();
    if (!client) return;
    // Ending with the will tells everyone "offline" at once; a plain goodbye would leave "online".
    mosquitto_disconnect_v5(client, MQTT_RC_DISCONNECT_WITH_WILL_MSG, nullptr);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
    client = nullptr;
    connected = false;
}

void MqttLink::Publish(const RemoteState& s) {
    {
        std::lock_guard<std::mutex> guard(lock);
        state = s;
        hasState = dirty = true;
    }
    wakeup.notify_all();
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    if (rc == 0) {
        link->Connect();
        return;
    }
    std::lock_guard<std::mutex> guard(link->lock);
    link->refused = true;
    link->retryAtMs = Clock::MonoMs() + link->retryWaitMs;
    link->retryWaitMs = std::min<int64_t>(link->retryWaitMs * 2, 60000);
    if (link->outageLogged) return;
    link->outageLogged = true;
    clogg.LogEntryError("MQTT Anmeldung bei " + link->brokerText + " abgelehnt: " +
                        wxString::FromUTF8(mosquitto_reason_string(rc)));
}

void MqttLink::Connect() {
    const std::string status = base + "/status";
    mosquitto_publish(client, nullptr, status.c_str(), 6, "online", 1, true);
    // Retain-as-published: a retained set message must be told apart from a fresh one.
    for (const char* topic : {"/loadpoint/mode/set", "/loadpoint/maxCurrent/set"})
        mosquitto_subscribe_v5(client, nullptr, (base + topic).c_str(), 1,
                               MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
    if (settings.HomeAssistant)
        mosquitto_subscribe(client, nullptr, "homeassistant/status", 1);
    {
        std::lock_guard<std::mutex> guard(lock);
        connected = true;
        refused = false;
        retryWaitMs = 1000;
        sendDiscovery = settings.HomeAssistant != 0;
        sendAll = true;
        if (outageLogged) clogg.LogEntryError("MQTT Verbindung zu " + brokerText + " wieder da");
        outageLogged = false;
    }
    wakeup.notify_all();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int rc) {
    static_cast<MqttLink*>(self)->Disconnected(rc);
}

void MqttLink::Disconnected(int rc) {
    std::lock_guard<std::mutex> guard(lock);
    connected = false;
    downSinceMs = Clock::MonoMs();
    if (rc == 0 || stopping || outageLogged) return;
    outageLogged = true;
    clogg.LogEntryError("MQTT Verbindung zu " + brokerText + " verloren");
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    if (!m || !m->topic) return;
    const std::string payload(static_cast<const char*>(m->payload),
                              m->payload ? static_cast<size_t>(m->payloadlen) : 0);
    static_cast<MqttLink*>(self)->Message(m->topic, payload, m->retain);
}

void MqttLink::Message(const std::string& topic, const std::string& payload, bool retained) {
    if (topic == "homeassistant/status") {
        if (payload != "online") return;
        {
            std::lock_guard<std::mutex> guard(lock);
            sendDiscovery = settings.HomeAssistant != 0;
            sendAll = true;
        }
        wakeup.notify_all();
        return;
    }
    SetMessage(topic, payload, retained);
}

void MqttLink::SetMessage(const std::string& topic, const std::string& payload, bool retained) {
    const wxString where = wxString::FromUTF8(topic.c_str()) + " \"" + Shown(payload) + "\"";
    if (!settings.Fernsteuerung) {
        throttle.Log("aus", "Fernsteuerung aus (Fernsteuerung=0), ignoriert: " + where);
        return;
    }
    if (retained) {
        throttle.Log("retained", "Fernsteuerung: gespeicherte (retained) Nachricht ignoriert: " +
                                     where);
        return;
    }
    const std::optional<RemoteCommand> command =
        topic == base + "/loadpoint/mode/set" ? RemoteCommand::ParseMode(payload)
                                              : RemoteCommand::ParseCurrent(payload);
    if (!command) {
        throttle.Log("range", "Fernsteuerung: Wert außerhalb des Bereichs ignoriert: " + where);
        return;
    }
    if (onCommand) onCommand(*command);
}

void MqttLink::RunPublisher() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        const int64_t now = Clock::MonoMs();
        if (connected && sendDiscovery) {
            sendDiscovery = false;
            guard.unlock();
            SendDiscovery();
            guard.lock();
            continue;
        }
        if (connected && hasState && (dirty || sendAll || now >= nextAllMs)) {
            if (sendAll || now >= nextAllMs) {
                sent.clear();
                nextAllMs = now + kAllTopicsMs;
            }
            sendAll = dirty = false;
            const RemoteState copy = state;
            guard.unlock();
            SendState(copy);
            guard.lock();
            continue;
        }
        if (refused && now >= retryAtMs) {
            refused = false;
            guard.unlock();
            Reconnect();
            guard.lock();
            continue;
        }
        if (!connected && !outageLogged && now - downSinceMs >= kUnreachableMs) {
            outageLogged = true;
            clogg.LogEntryError("MQTT Broker " + brokerText + " nicht erreichbar");
        }
        // Short waits: the clock may be a test's, and the 60 s and 10 s rules count on it.
        wakeup.wait_for(guard, std::chrono::milliseconds(250));
    }
}

void MqttLink::Reconnect() {
    mosquitto_disconnect(client);  // ends libmosquitto's thread, had it not ended by itself
    mosquitto_loop_stop(client, false);
    mosquitto_reconnect_async(client);
    mosquitto_loop_start(client);
}

void MqttLink::SendDiscovery() {
    for (const DiscoveryMessage& config : DiscoveryConfigs(settings))
        mosquitto_publish(client, nullptr, config.topic.c_str(),
                          static_cast<int>(config.payload.size()), config.payload.data(), 1, true);
}

void MqttLink::SendState(const RemoteState& s) {
    for (const auto& [name, payload] : StateTopics(s)) {
        const std::string topic = base + "/" + name;
        const auto known = sent.find(topic);
        if (known != sent.end() && known->second == payload) continue;
        const int rc = mosquitto_publish(client, nullptr, topic.c_str(),
                                         static_cast<int>(payload.size()), payload.data(), 0, true);
        if (rc == MOSQ_ERR_SUCCESS) sent[topic] = payload;
        else sent.erase(topic);
    }
}
