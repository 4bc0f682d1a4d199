// Home Assistant's MQTT discovery configs.
#include "Discovery.h"
#include "StateValues.h"

#ifndef ORVENTO_VERSION
#define ORVENTO_VERSION "unknown"
#endif

namespace {
// One entity: the component, its object (the state topic's last name), and the JSON members
// that tell Home Assistant what it measures.
struct Entity {
    const char* component;
    const char* object;
    const char* topic;  // below "<Thema>/"
    const char* name;
    const char* extra;  // further JSON members, each preceded by a comma
};

const Entity kEntities[] = {
    {"sensor", "pvPower", "site/pvPower", "PV-Leistung",
     R"(,"device_class":"power","unit_of_measurement":"W","state_class":"measurement")"},
    {"sensor", "homePower", "site/homePower", "Hausverbrauch",
     R"(,"device_class":"power","unit_of_measurement":"W","state_class":"measurement")"},
    {"sensor", "gridPower", "site/gridPower", "Netzbezug",
     R"(,"device_class":"power","unit_of_measurement":"W","state_class":"measurement")"},
    {"sensor", "batteryPower", "site/batteryPower", "Batterie-Entladung",
     R"(,"device_class":"power","unit_of_measurement":"W","state_class":"measurement")"},
    {"sensor", "batterySoc", "site/batterySoc", "Batterie-Ladestand",
     R"(,"device_class":"battery","unit_of_measurement":"%","state_class":"measurement")"},
    {"sensor", "mode", "loadpoint/mode", "Lademodus",
     R"(,"device_class":"enum","options":["sonne","direkt"],"icon":"mdi:solar-power")"},
    {"binary_sensor", "connected", "loadpoint/connected", "Fahrzeug verbunden",
     R"(,"device_class":"plug","payload_on":"true","payload_off":"false")"},
    {"binary_sensor", "charging", "loadpoint/charging", "Lädt",
     R"(,"device_class":"battery_charging","payload_on":"true","payload_off":"false")"},
    {"sensor", "chargePower", "loadpoint/chargePower", "Ladeleistung",
     R"(,"device_class":"power","unit_of_measurement":"W","state_class":"measurement")"},
    {"sensor", "offeredCurrent", "loadpoint/offeredCurrent", "Freigegebener Ladestrom",
     R"(,"device_class":"current","unit_of_measurement":"mA","state_class":"measurement")"},
    {"sensor", "maxCurrent", "loadpoint/maxCurrent", "Ladestrom-Grenze",
     R"(,"device_class":"current","unit_of_measurement":"mA","state_class":"measurement")"},
    {"sensor", "sessionEnergy", "loadpoint/sessionEnergy", "Geladene Energie",
     R"(,"device_class":"energy","unit_of_measurement":"Wh","state_class":"total_increasing")"},
    {"sensor", "sessionGridEnergy", "loadpoint/sessionGridEnergy", "Geladene Netzenergie",
     R"(,"device_class":"energy","unit_of_measurement":"Wh","state_class":"total_increasing")"},
    {"sensor", "sessionSolarPercentage", "loadpoint/sessionSolarPercentage", "Solaranteil",
     R"(,"unit_of_measurement":"%","state_class":"measurement","icon":"mdi:solar-power")"},
    {"sensor", "vehicle", "loadpoint/vehicle", "Fahrzeug", R"(,"icon":"mdi:car-electric")"},
    {"sensor", "stationStatus", "loadpoint/stationStatus", "Wallbox-Status",
     R"(,"icon":"mdi:ev-station")"},
};

// The two controls, offered only with Fernsteuerung=1. Their command topics are the set topics;
// the number's range is what a set message may name, the control clamps to its own limit.
const Entity kControls[] = {
    {"select", "modeSet", "loadpoint/mode", "Lademodus wählen",
     R"(,"options":["sonne","direkt"],"command_topic":"%BASE%/loadpoint/mode/set")"},
    {"number", "maxCurrentSet", "loadpoint/maxCurrent", "Ladestrom begrenzen",
     R"(,"device_class":"current","unit_of_measurement":"mA","min":6000,"max":32000,)"
     R"("step":100,"mode":"box","command_topic":"%BASE%/loadpoint/maxCurrent/set")"},
};

std::string Replaced(std::string text, const std::string& base) {
    const std::string mark = "%BASE%";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), base), at += base.size();
    return text;
}

std::string Device(const std::string& id) {
    return R"({"identifiers":[)" + JsonString("orvento_" + id) +
           R"(],"name":"Pellumo","manufacturer":"Orvento","model":"Orvento Solarladeregelung",)"
           R"("sw_version":")" ORVENTO_VERSION R"("})";
}

DiscoveryMessage Config(const Entity& e, const std::string& base, const std::string& id) {
    const std::string topic = std::string("homeassistant/") + e.component + "/orvento_" + id +
                              "/" + e.object + "/config";
    std::string json = "{\"name\":" + JsonString(e.name);
    json += ",\"unique_id\":" + JsonString("orvento_" + id + "_" + e.object);
    json += ",\"state_topic\":" + JsonString(base + "/" + e.topic);
    json += ",\"availability_topic\":" + JsonString(base + "/status");
    json += R"(,"payload_available":"online","payload_not_available":"offline")";
    const std::string quoted = JsonString(base);  // the base as it stands inside a JSON string
    json += Replaced(e.extra, quoted.substr(1, quoted.size() - 2));
    json += ",\"device\":" + Device(id) + "}";
    return {topic, json};
}
}  // namespace

std::string BaseTopic(const wxString& thema) {
    wxString base = wxString(thema).Trim(true).Trim(false);
    while (base.EndsWith("/")) base.RemoveLast();
    return std::string(base.utf8_str());
}

std::string InstallationId(const wxString& thema) {
    std::string id = BaseTopic(thema);
    for (char& c : id) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return id;
}

std::vector<DiscoveryMessage> DiscoveryConfigs(const Fernzugriff& settings) {
    const std::string base = BaseTopic(settings.MqttThema);
    const std::string id = InstallationId(settings.MqttThema);
    std::vector<DiscoveryMessage> configs;
    for (const Entity& e : kEntities) configs.push_back(Config(e, base, id));
    for (const Entity& e : kControls) {
        DiscoveryMessage control = Config(e, base, id);
        if (!settings.Fernsteuerung) control.payload.clear();
        configs.push_back(control);
    }
    return configs;
}
