// Test helper: packet delay and loss between the tests and one loopback address.
#pragma once
#include "SimulatorProcess.h"
#include <memory>
#include <string>

// Makes loopback behave like a home network for one address: iptables hands every packet to
// and from it to an NFQUEUE, and orvento_netdelay holds each packet for the one-way delay (and
// drops the given share) before letting it go. The TCP handshake is delayed too.
// Only inside a private network namespace (the test commands run in one), never in the
// machine's own; there, or without iptables, active() is false and whyNot() says why, and the
// test skips.
//   NetworkDelay wifi("127.0.0.51", 25, 1.0);
//   if (!wifi.active()) GTEST_SKIP() << wifi.whyNot();
class NetworkDelay {
public:
    NetworkDelay(const std::string& address, int oneWayMs, double lossPercent = 0,
                 unsigned seed = 1);
    ~NetworkDelay();
    NetworkDelay(const NetworkDelay&) = delete;
    NetworkDelay& operator=(const NetworkDelay&) = delete;

    bool active() const { return rulesAdded && holder && holder->ready(); }
    const std::string& whyNot() const { return reason; }

private:
    bool Rules(const char* action);

    std::string address;
    int queue = 0;
    std::unique_ptr<SimulatorProcess> holder;
    bool rulesAdded = false;
    std::string reason;
};

// True when this process runs in a network namespace of its own (not the machine's).
bool InPrivateNetworkNamespace();
