// The remote view's owner: settings in, state out, commands back.
#include "RemoteAccess.h"

namespace {
bool SameMqtt(const Fernzugriff& a, const Fernzugriff& b) {
    return a.MqttServer == b.MqttServer && a.MqttPort == b.MqttPort &&
           a.MqttBenutzer == b.MqttBenutzer && a.MqttPasswort == b.MqttPasswort &&
           a.MqttThema == b.MqttThema && a.HomeAssistant == b.HomeAssistant &&
           a.Fernsteuerung == b.Fernsteuerung;
}

bool SameHttp(const Fernzugriff& a, const Fernzugriff& b) {
    return a.HttpPort == b.HttpPort && a.HttpAdresse == b.HttpAdresse &&
           a.HttpPasswort == b.HttpPasswort && a.HttpNamen == b.HttpNamen &&
           a.Fernsteuerung == b.Fernsteuerung;
}
}  // namespace

void RemoteAccess::Apply(const Fernzugriff& settings) {
    // The old parts are taken out under the lock and ended outside it, so Publish() never
    // waits for a thread to end.
    std::unique_ptr<MqttLink> oldMqtt;
    std::unique_ptr<StatusServer> oldHttp;
    const bool mqttChanged = !started || !SameMqtt(applied, settings);
    // A page that could not start (its port was taken) is tried again on every Apply.
    const bool httpChanged = !started || !SameHttp(applied, settings) || (settings.HttpOn() && !http);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (mqttChanged) oldMqtt = std::move(mqtt);
        if (httpChanged) oldHttp = std::move(http);
    }
    MqttLink::EndWithin(std::move(oldMqtt), kStopMs);
    oldHttp.reset();

    std::unique_ptr<MqttLink> newMqtt;
    std::unique_ptr<StatusServer> newHttp;
    if (mqttChanged && settings.MqttOn())
        newMqtt.reset(new MqttLink(settings, onCommand, throttle, onCounter));
    if (httpChanged && settings.HttpOn()) {
        newHttp.reset(new StatusServer);
        if (!newHttp->Start(settings, onCommand, throttle))
            newHttp.reset();  // logged; the rest runs on without a page
    }
    std::lock_guard<std::mutex> guard(lock);
    if (newMqtt) {
        if (hasState) newMqtt->Publish(latest);
        newMqtt->Start();
        mqtt = std::move(newMqtt);
    }
    if (newHttp) {
        newHttp->Publish(latest);
        http = std::move(newHttp);
    }
    applied = settings;
    started = true;
}

void RemoteAccess::Stop() {
    std::unique_ptr<MqttLink> oldMqtt;
    std::unique_ptr<StatusServer> oldHttp;
    {
        std::lock_guard<std::mutex> guard(lock);
        oldMqtt = std::move(mqtt);
        oldHttp = std::move(http);
        started = false;
    }
    MqttLink::EndWithin(std::move(oldMqtt), kStopMs);
}

void RemoteAccess::Publish(const RemoteState& state) {
    std::lock_guard<std::mutex> guard(lock);
    latest = state;
    hasState = true;
    if (mqtt) mqtt->Publish(state);
    if (http) http->Publish(state);
}

bool RemoteAccess::MqttConnected() const {
    std::lock_guard<std::mutex> guard(lock);
    return mqtt && mqtt->Connected();
}

bool RemoteAccess::HttpListening() const {
    std::lock_guard<std::mutex> guard(lock);
    return http != nullptr;
}
