// The state values as MQTT topics and JSON.
#include "StateValues.h"
#include <nlohmann/json.hpp>

namespace {
using nlohmann::json;

// Says which reading a value depends on. Site and Station values are held back until that part has
// been read once. Program values (the mode, the limit in force, the vehicle name) belong to the
// control itself and count as read from the start.
enum class Part { Site, Station, Program };

// One value: topic below "<Thema>/", the part whose reading it comes from, and its JSON value.
struct Value {
    // The full path below "<Thema>/". StateJson keeps only the part after the first '/' as its
    // key, so "site/pvPower" becomes "pvPower".
    const char* topic;
    Part part;
    json value;
};

// Built anew from each state. Its order is the order of StateTopics' output and of StateJson's
// keys. Each json value takes its field's type, so int64_t counters stay whole numbers and texts
// stay strings.
std::vector<Value> Values(const RemoteState& s) {
    return {
        {"site/pvPower", Part::Site, s.pvPower},
        {"site/homePower", Part::Site, s.homePower},
        {"site/gridPower", Part::Site, s.gridPower},
        {"site/batteryPower", Part::Site, s.batteryPower},
        {"site/batterySoc", Part::Site, s.batterySoc},
        {"site/gridImportEnergy", Part::Site, s.gridImportEnergy},
        {"site/gridExportEnergy", Part::Site, s.gridExportEnergy},
        {"site/pvEnergy", Part::Site, s.pvEnergy},
        {"site/batteryChargeEnergy", Part::Site, s.batteryChargeEnergy},
        {"site/batteryDischargeEnergy", Part::Site, s.batteryDischargeEnergy},
        {"loadpoint/mode", Part::Program, s.mode},
        {"loadpoint/connected", Part::Station, s.connected},
        {"loadpoint/charging", Part::Station, s.charging},
        {"loadpoint/chargePower", Part::Station, s.chargePower},
        {"loadpoint/offeredCurrent", Part::Station, s.offeredCurrent},
        {"loadpoint/maxCurrent", Part::Program, s.maxCurrent},
        {"loadpoint/sessionEnergy", Part::Station, s.sessionEnergy},
        {"loadpoint/sessionGridEnergy", Part::Station, s.sessionGridEnergy},
        {"loadpoint/sessionSolarPercentage", Part::Station, s.sessionSolarPercentage},
        {"loadpoint/totalEnergy", Part::Station, s.totalEnergy},
        {"loadpoint/vehicle", Part::Program, s.vehicle},
        {"loadpoint/stationStatus", Part::Station, s.stationStatus},
    };
}

// Example: before the station's first reading, "loadpoint/charging" counts as unread, while
// "loadpoint/mode" counts as read.
bool Read(const RemoteState& s, Part part) {
    return part == Part::Program || (part == Part::Site ? s.siteRead : s.stationRead);
}

// Strings go out bare, without the quotes dump would add, so a vehicle name is sent as its plain
// text. Numbers and flags go through dump, giving "1500" or "true".
std::string Payload(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Follows the 30 s freshness of a part, not whether it was ever read.
const char* Availability(bool current) { return current ? "online" : "offline"; }
}  // namespace

std::vector<std::pair<std::string, std::string>> StateTopics(const RemoteState& state) {
    std::vector<std::pair<std::string, std::string>> topics;
    // Unread values are left out entirely.
    for (const Value& v : Values(state))
        if (Read(state, v.part)) topics.emplace_back(v.topic, Payload(v.value));
    // The two status topics are always appended, so a subscriber sees "offline" even before a
    // part's first reading.
    topics.emplace_back("site/status", Availability(state.siteCurrent));
    topics.emplace_back("loadpoint/status", Availability(state.stationCurrent));
    return topics;
}

std::string StateJson(const RemoteState& state) {
    json document = json::object();
    for (const Value& v : Values(state)) {
        const std::string topic = v.topic;
        // Unread values become JSON null instead of being dropped, so the page's script finds
        // every key and shows a dash.
        document[topic.substr(topic.find('/') + 1)] = Read(state, v.part) ? v.value : json();
    }
    document["updated"] = state.updated;
    // True only when both parts are current; the page shows its warning bar otherwise.
    document["current"] = state.siteCurrent && state.stationCurrent;
    document["age"] = state.readingsAge;
    document["maxCurrentLimit"] = state.maxLadeStrom;
    // Invalid UTF-8 in a name becomes U+FFFD instead of an exception.
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

const std::vector<std::string>& LifetimeCounterTopics() {
    static const std::vector<std::string> topics = {
        "site/gridImportEnergy", "site/gridExportEnergy", "site/pvEnergy",
        "site/batteryChargeEnergy", "site/batteryDischargeEnergy", "loadpoint/totalEnergy"};
    return topics;
}

std::optional<int64_t> CounterValue(const std::string& payload) {
    // Digits only, and few enough that the number cannot overflow.
    if (payload.empty() || payload.size() > 15) return std::nullopt;
    int64_t value = 0;
    for (const char c : payload) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ScriptSafe(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else out += c;
    }
    return out;
}
