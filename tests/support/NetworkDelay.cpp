// Test helper: delay and loss on loopback through iptables NFQUEUE and orvento_netdelay.
#include "NetworkDelay.h"
#include <arpa/inet.h>
#include <cstdlib>
#include <unistd.h>

bool InPrivateNetworkNamespace() {
    char own[64] = {}, first[64] = {};
    if (readlink("/proc/self/ns/net", own, sizeof own - 1) <= 0) return false;
    // Without the right to look at process 1 we are an unprivileged user, who cannot touch the
    // machine's packet filter anyway; iptables then works only in a namespace of our own.
    if (readlink("/proc/1/ns/net", first, sizeof first - 1) <= 0) return true;
    return std::string(own) != std::string(first);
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
