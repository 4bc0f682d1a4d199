// Between the control and the remote view: the state it publishes and the commands it applies.
#pragma once
#include "RemoteCommand.h"
#include "RemoteState.h"
#include "Snapshot.h"

// The remote view's state for a snapshot. stationStatus keeps lastStation (and is updated)
// while the station's field keeps its text.
RemoteState RemoteStateFrom(const Snapshot& s, std::string& lastStation);

// Applies a valid remote command on the control thread, exactly as the window's mode button or
// slider would, and logs it to Event.log.
void ApplyRemoteCommand(const RemoteCommand& c);
