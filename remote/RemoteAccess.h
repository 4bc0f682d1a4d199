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
// onCommand from the link's or the page's thread. None of them waits on the network: an old
// link gets kStopMs to say goodbye and is otherwise left to end on its own.
class RemoteAccess {
public:
    static constexpr int kStopMs = 1000;

    RemoteAccess() = default;
    RemoteAccess(const RemoteAccess&) = delete;
    RemoteAccess& operator=(const RemoteAccess&) = delete;
    ~RemoteAccess() { Stop(); }

    // Called for each valid command, on the link's or the page's thread: queue it for the
    // control. Set before Apply(); a part takes the handler it finds when it starts.
    std::function<void(const RemoteCommand&)> onCommand;
    // Called on the link's thread with what the broker holds of a lifetime counter (topic
    // below "<Thema>/", Wh): the control's counter continues from there after a crash.
    MqttLink::CounterHandler onCounter;

    // Starts, stops or restarts the MQTT link and the status page as the settings say; a part
    // whose settings did not change keeps running undisturbed. Returns within about kStopMs.
    void Apply(const Fernzugriff& settings);
    // Ends both parts (the broker hears "offline"); returns within about kStopMs.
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
    std::shared_ptr<ErrorThrottle> throttle = std::make_shared<ErrorThrottle>();
    std::unique_ptr<MqttLink> mqtt;
    std::unique_ptr<StatusServer> http;
};
