// The state values as MQTT topics and as the status page's JSON document.
#pragma once
#include "RemoteState.h"
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Topic below "<Thema>/" and payload of every value that has been read, in a fixed order:
// numbers as whole numbers, flags as "true"/"false", texts as they are; then the two
// availability topics "site/status" and "loadpoint/status" ("online"/"offline"). `updated` is
// not among them: it changes every cycle, and a retained topic that always changes would cost
// traffic for nothing.
std::vector<std::pair<std::string, std::string>> StateTopics(const RemoteState& state);

// One JSON object with the same names and units (a value not yet read is null) plus `updated`,
// `current` (both parts read within 30 s), `age` (s) and `maxCurrentLimit` (mA).
std::string StateJson(const RemoteState& state);

// The topics below "<Thema>/" of the counters that only grow over the program's whole life
// (not the session's, which start again at 0 with each session).
const std::vector<std::string>& LifetimeCounterTopics();
// The value of such a counter's payload: a whole number of Wh, 0 or more; nothing otherwise.
std::optional<int64_t> CounterValue(const std::string& payload);

// A JSON text that may stand inside an HTML script element: '<', '>' and '&' are escaped.
std::string ScriptSafe(const std::string& json);
