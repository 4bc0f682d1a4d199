// Home Assistant's MQTT discovery configs.
#include "Discovery.h"
#include <algorithm>
#include <nlohmann/json.hpp>

#ifndef ORVENTO_VERSION
// Used only as the sw_version of the device when the build defines no version of its own.
#define ORVENTO_VERSION "unknown"
#endif

namespace {
using nlohmann::json;

// Whose availability an entity follows besides the program's own "<Thema>/status".
enum class Follows { Program, Site, Station };

// One entity: the component, its object (the state topic's last name), its name and the
// members that tell Home Assistant what it measures.
struct Entity {
    // The first level below "homeassistant/" in the config topic, such as "sensor" or
    // "binary_sensor".
    const char* component;
    // Goes into both the config topic and the unique_id, so it must differ between entities of one
    // installation.
    const char* object;
    const char* topic;  // below "<Thema>/"
    const char* name;
    Follows follows;
    // Merged into the config last, so its keys are added to the common ones and override any of
    // the same name.
    json extra;
};

// A null deviceClass leaves device_class out, so the entity gets a unit and a state class but no
// class of its own.
json Measured(const char* deviceClass, const char* unit) {
    json j = {{"unit_of_measurement", unit}, {"state_class", "measurement"}};
    if (deviceClass) j["device_class"] = deviceClass;
    return j;
}

// A counter the Energy dashboard offers: it only grows.
json Counter() {
    return {{"device_class", "energy"}, {"unit_of_measurement", "Wh"},
            {"state_class", "total_increasing"}};
}

// The binary sensor reads the state text "true" as on and "false" as off.
json Flag(const char* deviceClass) {
    return {{"device_class", deviceClass}, {"payload_on", "true"}, {"payload_off", "false"}};
}

std::vector<Entity> Entities() {
    // Built once per call and copied into each power entity.
    const json power = Measured("power", "W");
    return {
        {"sensor", "pvPower", "site/pvPower", "PV-Leistung", Follows::Site, power},
        {"sensor", "homePower", "site/homePower", "Hausverbrauch", Follows::Site, power},
        {"sensor", "gridPower", "site/gridPower", "Netzbezug", Follows::Site, power},
        {"sensor", "batteryPower", "site/batteryPower", "Batterie-Entladung", Follows::Site, power},
        {"sensor", "batterySoc", "site/batterySoc", "Batterie-Ladestand", Follows::Site,
         Measured("battery", "%")},
        {"sensor", "gridImportEnergy", "site/gridImportEnergy", "Netzbezug Energie",
         Follows::Site, Counter()},
        {"sensor", "gridExportEnergy", "site/gridExportEnergy", "Netzeinspeisung Energie",
         Follows::Site, Counter()},
        {"sensor", "pvEnergy", "site/pvEnergy", "PV-Erzeugung", Follows::Site, Counter()},
        {"sensor", "batteryChargeEnergy", "site/batteryChargeEnergy", "Batterie geladen",
         Follows::Site, Counter()},
        {"sensor", "batteryDischargeEnergy", "site/batteryDischargeEnergy", "Batterie entladen",
         Follows::Site, Counter()},
        {"sensor", "mode", "loadpoint/mode", "Lademodus", Follows::Program,
         {{"device_class", "enum"}, {"options", {"sonne", "direkt"}}, {"icon", "mdi:solar-power"}}},
        {"binary_sensor", "connected", "loadpoint/connected", "Fahrzeug verbunden",
         Follows::Station, Flag("plug")},
        {"binary_sensor", "charging", "loadpoint/charging", "Lädt", Follows::Station,
         Flag("battery_charging")},
        {"sensor", "chargePower", "loadpoint/chargePower", "Ladeleistung", Follows::Station, power},
        {"sensor", "offeredCurrent", "loadpoint/offeredCurrent", "Freigegebener Ladestrom",
         Follows::Station, Measured("current", "mA")},
        {"sensor", "maxCurrent", "loadpoint/maxCurrent", "Ladestrom-Grenze", Follows::Program,
         Measured("current", "mA")},
        {"sensor", "sessionEnergy", "loadpoint/sessionEnergy", "Geladene Energie",
         Follows::Station, Counter()},
        {"sensor", "sessionGridEnergy", "loadpoint/sessionGridEnergy", "Geladene Netzenergie",
         Follows::Station, Counter()},
        {"sensor", "sessionSolarPercentage", "loadpoint/sessionSolarPercentage", "Solaranteil",
         Follows::Station, {{"unit_of_measurement", "%"}, {"state_class", "measurement"},
                            {"icon", "mdi:solar-power"}}},
        {"sensor", "totalEnergy", "loadpoint/totalEnergy", "Wallbox Energie gesamt",
         Follows::Station, Counter()},
        {"sensor", "vehicle", "loadpoint/vehicle", "Fahrzeug", Follows::Program,
         {{"icon", "mdi:car-electric"}}},
        {"sensor", "stationStatus", "loadpoint/stationStatus", "Wallbox-Status", Follows::Station,
         {{"icon", "mdi:ev-station"}}},
    };
}

// The two controls, offered only with Fernsteuerung=1. Their command topics are the set topics;
// the number's range is the one the control takes.
std::vector<Entity> Controls(const std::string& base, int maxLadeStrom) {
    // The number's max never falls below its min: a maxLadeStrom of 0 gives max 6000, and 16000
    // gives 16000. Each command topic is the state topic with "/set" appended.
    return {
        {"select", "modeSet", "loadpoint/mode", "Lademodus wählen", Follows::Program,
         {{"options", {"sonne", "direkt"}}, {"command_topic", base + "/loadpoint/mode/set"}}},
        {"number", "maxCurrentSet", "loadpoint/maxCurrent", "Ladestrom begrenzen",
         Follows::Program,
         {{"device_class", "current"}, {"unit_of_measurement", "mA"}, {"min", 6000},
          {"max", std::max(6000, maxLadeStrom)}, {"step", 100}, {"mode", "box"},
          {"command_topic", base + "/loadpoint/maxCurrent/set"}}},
    };
}

// The identifier carries the installation id, so all entities of one installation group under one
// device and two installations stay apart.
json Device(const std::string& id) {
    return {{"identifiers", {"orvento_" + id}}, {"name", "Pellumo"}, {"manufacturer", "Orvento"},
            {"model", "Orvento Solarladeregelung"}, {"sw_version", ORVENTO_VERSION}};
}

// The program's own status always comes first; Site adds the site status and Station the loadpoint
// status. For base "home/pv" and Site this gives "home/pv/status" and "home/pv/site/status".
json Availability(const std::string& base, Follows follows) {
    json list = json::array({{{"topic", base + "/status"}}});
    if (follows == Follows::Site) list.push_back({{"topic", base + "/site/status"}});
    if (follows == Follows::Station) list.push_back({{"topic", base + "/loadpoint/status"}});
    return list;
}

// For component "sensor", id "home_pv" and object "pvPower" the topic is
// "homeassistant/sensor/orvento_home_pv/pvPower/config".
DiscoveryMessage Config(const Entity& e, const std::string& base, const std::string& id) {
    const std::string topic = std::string("homeassistant/") + e.component + "/orvento_" + id +
                              "/" + e.object + "/config";
    json config = {{"name", e.name},
                   {"unique_id", "orvento_" + id + "_" + e.object},
                   {"state_topic", base + "/" + e.topic},
                   {"availability", Availability(base, e.follows)},
                   {"availability_mode", "all"},
                   {"payload_available", "online"},
                   {"payload_not_available", "offline"},
                   {"device", Device(id)}};
    // Lets an entity add keys such as options and command_topic, or replace a common one.
    config.update(e.extra);
    // Compact output with non-ASCII text kept as UTF-8, so names like "Lädt" pass through; invalid
    // UTF-8 is replaced instead of making the dump throw.
    return {topic, config.dump(-1, ' ', false, json::error_handler_t::replace)};
}
}  // namespace

// The copy is needed because Trim changes the string it is called on.
std::string BaseTopic(const wxString& thema) {
    wxString base = wxString(thema).Trim(true).Trim(false);
    while (base.EndsWith("/")) base.RemoveLast();
    return std::string(base.utf8_str());
}

std::string InstallationId(const wxString& thema) {
    std::string id = BaseTopic(thema);
    // Works byte by byte on the UTF-8 text, so a two-byte character such as "ä" turns into "__";
    // "home/pv 1" becomes "home_pv_1".
    for (char& c : id) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return id;
}

std::vector<DiscoveryMessage> DiscoveryConfigs(const Fernzugriff& settings, int maxLadeStrom) {
    const std::string base = BaseTopic(settings.MqttThema);
    const std::string id = InstallationId(settings.MqttThema);
    std::vector<DiscoveryMessage> configs;
    // Sensors come first, then the controls.
    for (const Entity& e : Entities()) configs.push_back(Config(e, base, id));
    for (const Entity& e : Controls(base, maxLadeStrom)) {
        DiscoveryMessage control = Config(e, base, id);
        // The config is still built so that its topic is known; only the payload is emptied.
        if (!settings.Fernsteuerung) control.payload.clear();
        configs.push_back(control);
    }
    return configs;
}
