// The remote view: owns the MQTT link and the status page and feeds them the control's state.
#pragma once
#include "ErrorThrottle.h"
#include "Fernzugriff.h"
#include "MqttLink.h"
#include "RemoteCommand.h"
#include "RemoteState.h"
#include "StatusServer.h"
#include <functional>
#include <memory>
#include <mutex>

// Threads: Apply() and Stop() from the window's thread, Publish() from the control thread,
// onCommand from libmosquitto's thread. None of them waits on the network.
class RemoteAccess {
public:
    RemoteAccess() = default;
    RemoteAccess(const RemoteAccess&) = delete;
    RemoteAccess& operator=(const RemoteAccess&) = delete;
    ~RemoteAccess() { Stop(); }

    // Called for each valid set message, on libmosquitto's thread: queue it for the control.
    // Set before Apply(); a link takes the handler it finds when it starts.
    std::function<void(const RemoteCommand&)> onCommand;

    // Starts, stops or restarts the MQTT link and the status page as the settings say; a part
    // whose settings did not change keeps running undisturbed.
    void Apply(const Fernzugriff& settings);
    // Ends both parts (the broker hears "offline").
    void Stop();
    // The state after a control cycle: copied for both parts, sent by their own threads.
    void Publish(const RemoteState& state);

    // For tests and the window: whether the broker link is up, the status page listening.
    bool MqttConnected() const;
    bool HttpListening() const;

private:
    mutable std::mutex lock;  // guards the parts' pointers and `latest` against Publish()
    Fernzugriff applied;
    bool started = false;
    RemoteState latest;
    bool hasState = false;
    ErrorThrottle throttle;
    std::unique_ptr<MqttLink> mqtt;
    std::unique_ptr<StatusServer> http;
};
