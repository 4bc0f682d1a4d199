// Test helper: delay and loss on loopback through iptables NFQUEUE and orvento_netdelay.
#include "NetworkDelay.h"
#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>

// A namespace made for the tests (unshare -n, unshare -rn) has nothing but its loopback; the
// machine's own has its network interfaces too. /proc/self/net shows the namespace of this
// process (unlike /sys/class/net, which shows the one sysfs was mounted in).
bool InPrivateNetworkNamespace() {
    std::ifstream devices("/proc/self/net/dev");
    std::string line;
    int interfaces = 0;
    bool onlyLoopback = true;
    for (int row = 0; std::getline(devices, line); ++row) {
        if (row < 2) continue;  // two header lines
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        ++interfaces;
        onlyLoopback = onlyLoopback && name == "lo";
    }
    return interfaces > 0 && onlyLoopback;
}

NetworkDelay::NetworkDelay(const std::string& address, int oneWayMs, double lossPercent,
                           unsigned seed)
    : address(address) {
    in_addr parsed{};
    if (inet_aton(address.c_str(), &parsed) == 0 || (ntohl(parsed.s_addr) >> 24) != 127) {
        reason = "delay only for loopback addresses";
        return;
    }
    if (!InPrivateNetworkNamespace()) {
        reason = "network delay needs a private network namespace (run the tests in unshare -n)";
        return;
    }
    if (std::system("iptables -w 5 -L OUTPUT -n >/dev/null 2>&1") != 0) {
        reason = "network delay needs iptables with NFQUEUE (scripts/setup installs it)";
        return;
    }
    queue = int(ntohl(parsed.s_addr) & 0xFFFF);  // one queue per address
    holder = std::make_unique<SimulatorProcess>(
        ORVENTO_NETDELAY,
        std::vector<std::string>{"--queue", std::to_string(queue), "--delay",
                                 std::to_string(oneWayMs), "--loss", std::to_string(lossPercent),
                                 "--seed", std::to_string(seed)},
        3000);
    if (!holder->ready()) {
        reason = "orvento_netdelay did not start: " + holder->ErrorOutput();
        return;
    }
    rulesAdded = Rules("-A");
    if (!rulesAdded) {
        Rules("-D");
        reason = "iptables refused the NFQUEUE rules";
    }
}

NetworkDelay::~NetworkDelay() {
    if (rulesAdded) Rules("-D");
    holder.reset();  // lets every packet still held go
}

// Both directions: every packet on loopback passes OUTPUT once, so each is delayed once.
bool NetworkDelay::Rules(const char* action) {
    bool ok = true;
    for (const char* direction : {"-d", "-s"}) {
        const std::string command = std::string("iptables -w 5 ") + action + " OUTPUT " +
                                    direction + " " + address + " -j NFQUEUE --queue-num " +
                                    std::to_string(queue) + " --queue-bypass >/dev/null 2>&1";
        ok = std::system(command.c_str()) == 0 && ok;
    }
    return ok;
}
