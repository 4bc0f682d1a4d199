// The state values as MQTT topics and JSON.
#include "StateValues.h"
#include <cstdio>

namespace {
std::string Number(long long value) { return std::to_string(value); }
std::string Flag(bool value) { return value ? "true" : "false"; }

// The values in one table: topic, payload, and whether JSON takes it as a string.
struct Value {
    const char* topic;
    std::string payload;
    bool text;
};

std::vector<Value> Values(const RemoteState& s) {
    return {
        {"site/pvPower", Number(s.pvPower), false},
        {"site/homePower", Number(s.homePower), false},
        {"site/gridPower", Number(s.gridPower), false},
        {"site/batteryPower", Number(s.batteryPower), false},
        {"site/batterySoc", Number(s.batterySoc), false},
        {"loadpoint/mode", s.mode, true},
        {"loadpoint/connected", Flag(s.connected), false},
        {"loadpoint/charging", Flag(s.charging), false},
        {"loadpoint/chargePower", Number(s.chargePower), false},
        {"loadpoint/offeredCurrent", Number(s.offeredCurrent), false},
        {"loadpoint/maxCurrent", Number(s.maxCurrent), false},
        {"loadpoint/sessionEnergy", Number(s.sessionEnergy), false},
        {"loadpoint/sessionGridEnergy", Number(s.sessionGridEnergy), false},
        {"loadpoint/sessionSolarPercentage", Number(s.sessionSolarPercentage), false},
        {"loadpoint/vehicle", s.vehicle, true},
        {"loadpoint/stationStatus", s.stationStatus, true},
    };
}
}  // namespace

std::vector<std::pair<std::string, std::string>> StateTopics(const RemoteState& state) {
    std::vector<std::pair<std::string, std::string>> topics;
    for (const Value& v : Values(state)) topics.emplace_back(v.topic, v.payload);
    return topics;
}

std::string StateJson(const RemoteState& state) {
    std::string json = "{";
    for (const Value& v : Values(state)) {
        const std::string topic = v.topic;
        json += JsonString(topic.substr(topic.find('/') + 1)) + ":";
        json += v.text ? JsonString(v.payload) : v.payload;
        json += ",";
    }
    return json + "\"updated\":" + Number(state.updated) + "}";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&' || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}
