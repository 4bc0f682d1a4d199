// The state values as MQTT topics and as the status page's JSON document.
#pragma once
#include "RemoteState.h"
#include <string>
#include <utility>
#include <vector>

// Topic below "<Thema>/" and payload of every state value, in a fixed order: numbers as whole
// numbers, flags as "true"/"false", texts as they are. `updated` is not among them: it changes
// every cycle, and a retained topic that always changes would cost traffic for nothing.
std::vector<std::pair<std::string, std::string>> StateTopics(const RemoteState& state);

// One JSON object with the same names and units plus `updated`.
std::string StateJson(const RemoteState& state);

// A JSON string literal of UTF-8 text. '<', '>' and '&' are escaped too, so the text can stand
// inside an HTML script element.
std::string JsonString(const std::string& text);
