// What every simulated device offers the simulator, and the registry of device kinds.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <vector>

class SimLoop;
class SimPlant;

// The shared pieces a device module works with.
struct SimContext {
    SimLoop& loop;
    SimPlant& plant;
};

// One simulated device on its own loopback address.
class SimDevice {
public:
    virtual ~SimDevice() = default;
    // Binds the device's sockets and registers them with the loop; false with a message in
    // error when an address cannot be bound.
    virtual bool Start(std::string& error) = 0;
    // Answers one control command (the words after the device name) with a line that starts
    // with "ok" or "error".
    virtual std::string Control(const std::vector<std::string>& words) = 0;
    // Finishes whatever already arrived on the sockets, so a control command sees the effect of
    // every request a client has sent before it.
    virtual void Settle() {}
};

using SimDeviceFactory =
    std::function<std::unique_ptr<SimDevice>(SimContext& context, const in_addr& address)>;

// Makes the option "--<name> <address>" and the control commands "<name> ..." known. Call it
// from a static initialiser in the device's source file; returns true.
bool RegisterSimDevice(const std::string& name, const std::string& help, SimDeviceFactory make);

struct SimDeviceKind {
    std::string help;
    SimDeviceFactory make;
};
const std::map<std::string, SimDeviceKind>& SimDeviceKinds();
