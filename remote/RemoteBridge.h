// Between the control and the remote view: the state it publishes and the commands it applies.
#pragma once
#include "RemoteCommand.h"
#include "RemoteState.h"
#include "Snapshot.h"
#include <cstdint>
#include <string>

// Turns the control's snapshots into the remote view's states, on the control thread. It keeps
// what one snapshot alone does not tell: whether and when each part was last read, and the
// station's last text.
class RemoteStateBuilder {
public:
    // A part not read for this long counts as not current.
    static constexpr int64_t kVeraltetMs = 30000;

    // The state for a snapshot taken at monotonic time jetztMs.
    RemoteState From(const Snapshot& s, int64_t jetztMs);

private:
    int64_t startMs = -1;
    int64_t siteMs = -1, stationMs = -1;  // monotonic time of the last good reading; -1: none
    bool stationAbsent = false;           // the station's role has no device
    std::string lastStation;
};

// Raises the control's lifetime counter of that topic (below "<Thema>/") to at least wh;
// control thread.
void ApplyCounterFloor(const std::string& topic, int64_t wh);

// Applies a valid remote command on the control thread, exactly as the window's mode button or
// slider would (a current is kept as a current), and logs the value applied to Event.log.
void ApplyRemoteCommand(const RemoteCommand& c);
