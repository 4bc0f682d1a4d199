// A fake KEBA P30 station for tests: answers on its own loopback address, port 7090.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A loopback address of its own per process and per peer, so a station held by a parallel
// test run or a running simulator (127.0.0.3) never answers in our place.
inline std::string PeerAddress(int n) {
    return "127.77." + std::to_string(getpid() % 250 + 1) + "." + std::to_string(n % 250 + 1);
}

inline sockaddr_in LoopbackEndpoint(const std::string& address, int port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    inet_aton(address.c_str(), &endpoint.sin_addr);
    return endpoint;
}

// A datagram socket bound to address:port; -1 when that fails.
inline int BoundUdp(const std::string& address, int port, bool reuse) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int yes = 1;
    if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in local = LoopbackEndpoint(address, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Answers each request with what `answer` returns (nothing for std::nullopt), sent like the
// real station to port 7090 of the sender's address; from `spoofFrom` instead when set.
class KebaPeer {
public:
    using Answer = std::function<std::optional<std::string>(const std::string&)>;

    KebaPeer(int n, Answer answer, std::string spoofFrom = "")
        : address(PeerAddress(n)), reply(std::move(answer)) {
        fd = BoundUdp(address, 7090, true);
        if (!spoofFrom.empty()) spoof = BoundUdp(spoofFrom, 0, false);
        if (fd >= 0) worker = std::thread([this] { Serve(); });
    }
    ~KebaPeer() {
        stop = true;
        if (worker.joinable()) worker.join();
        if (fd >= 0) close(fd);
        if (spoof >= 0) close(spoof);
    }
    bool Ready() const { return fd >= 0; }
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    const std::string address;

private:
    void Serve() {
        // Bounded: polls in 5 ms steps until the test ends, at most one minute.
        for (int round = 0; round < 12000 && !stop; ++round) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 5) <= 0) continue;
            char buffer[2048];
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&sender), &length);
            if (got < 0) continue;
            const std::string request(buffer, static_cast<size_t>(got));
            {
                std::lock_guard<std::mutex> lock(mutex);
                received.push_back(request);
            }
            const std::optional<std::string> text = reply(request);
            if (!text) continue;
            sender.sin_port = htons(7090);  // the station answers to 7090 whatever port asked
            sendto(spoof >= 0 ? spoof : fd, text->data(), text->size(), 0,
                   reinterpret_cast<const sockaddr*>(&sender), sizeof sender);
        }
    }

    Answer reply;
    int fd = -1;
    int spoof = -1;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> received;
    std::thread worker;
};
