// Home Assistant's MQTT discovery: the retained configs that make the entities appear.
#pragma once
#include "Fernzugriff.h"
#include <string>
#include <vector>

struct DiscoveryMessage {
    std::string topic;    // homeassistant/<component>/orvento_<id>/<object>/config
    std::string payload;  // JSON; empty removes the entity
};

// The id of this installation in discovery topics and unique ids: the MQTT topic with every
// character but letters, digits, '_' and '-' replaced by '_'. It stays the same across restarts
// and reinstalls, and two installations on one broker already need two topics.
std::string InstallationId(const wxString& thema);

// The base topic as UTF-8, blanks and a trailing '/' removed.
std::string BaseTopic(const wxString& thema);

// Every config for these settings: the sensors and binary sensors, and the select and number
// (range 6000 mA to maxLadeStrom) when Fernsteuerung=1 (with Fernsteuerung=0 their empty
// payload removes them, so a control switched off does not linger in Home Assistant). The
// plant's sensors are available only while both the program and their part say "online".
std::vector<DiscoveryMessage> DiscoveryConfigs(const Fernzugriff& settings, int maxLadeStrom);
