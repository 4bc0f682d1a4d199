// Registry of the simulated device kinds.
#include "SimDevice.h"

// A function-local map built on first use, so RegisterSimDevice works from static initialisers in
// other files whatever their order; registering a name again replaces the earlier kind.
static std::map<std::string, SimDeviceKind>& Kinds() {
    static std::map<std::string, SimDeviceKind> kinds;
    return kinds;
}

bool RegisterSimDevice(const std::string& name, const std::string& help, SimDeviceFactory make) {
    Kinds()[name] = SimDeviceKind{help, std::move(make)};
    return true;
}

const std::map<std::string, SimDeviceKind>& SimDeviceKinds() { return Kinds(); }
