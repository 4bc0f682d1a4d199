// Real parts for the remote view's tests: a mosquitto broker, subscribers and other programs
// started on loopback, with every wait bounded.
#pragma once
#include "NetworkDelay.h"
#include "TestSupport.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline bool HaveTool(const char* path) { return ::access(path, X_OK) == 0; }

// Polls the condition every 20 ms until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A loopback port nothing listens on right now.
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Output of a shell command, which `timeout` ends after the given seconds.
inline std::string RunCommand(const std::string& command, int seconds = 10) {
    const std::string line = "timeout -k 2 " + std::to_string(seconds) + " " + command;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// A program started in the background, its output in a file; killed when it goes.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(SIGKILL); }

    void Start(const std::vector<std::string>& argv, const std::string& output) {
        Kill(SIGKILL);
        outputFile = output;
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    // Sends the signal and reaps the process (at most 5 s).
    void Kill(int signal) {
        if (pid <= 0) return;
        ::kill(pid, signal);
        int status = 0;
        if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, 5000)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
    }
    std::string Output() const { return ReadFileBytes(outputFile); }
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
    std::string outputFile;
};

// Debian's mosquitto on a loopback port, anonymous or with one user from a password file.
class Broker {
public:
    explicit Broker(const std::string& folder, const std::string& user = "",
                    const std::string& password = "")
        : folder(folder), port(FreePort()) {
        std::string config = "listener " + std::to_string(port) + " 127.0.0.1\n"
                             "persistence false\nuser root\n";
        if (user.empty()) {
            config += "allow_anonymous true\n";
        } else {
            const std::string file = folder + "/passwd";
            RunCommand("mosquitto_passwd -c -b '" + file + "' '" + user + "' '" + password + "'");
            ::chmod(file.c_str(), 0600);
            config += "allow_anonymous false\npassword_file " + file + "\n";
        }
        WriteFileBytes(folder + "/mosquitto.conf", config);
    }
    // Starts it and waits until it accepts connections (at most 5 s).
    bool Start() {
        process.Start({"/usr/sbin/mosquitto", "-c", folder + "/mosquitto.conf"},
                      folder + "/mosquitto.out");
        return WaitUntil([&] { return Accepts(port); }, 5000);
    }
    void Stop() { process.Kill(SIGKILL); }
    std::string Log() const { return process.Output(); }

    const std::string folder;
    const int port;

private:
    Process process;
};

// mosquitto_sub printing "<retain flag> <topic> <payload>" per message into a file.
class Subscriber {
public:
    Subscriber(const std::string& file, int port, const std::vector<std::string>& topics,
               const std::vector<std::string>& login = {})
        : file(file) {
        std::vector<std::string> argv = {"mosquitto_sub", "-h", "127.0.0.1", "-p",
                                         std::to_string(port), "-F", "%r %t %p", "-W", "100"};
        for (const std::string& t : topics) argv.insert(argv.end(), {"-t", t});
        argv.insert(argv.end(), {"-t", "test/ready"});
        argv.insert(argv.end(), login.begin(), login.end());
        process.Start(argv, file);
    }
    // Waits (at most 5 s) until the subscription stands: a marker sent now and then comes back.
    bool Ready(int port, const std::string& login = "") {
        for (int round = 0; round < 25; ++round) {
            RunCommand("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(port) + " " + login +
                    " -t test/ready -m ready", 5);
            if (WaitUntil([&] { return !Last("test/ready").empty(); }, 200)) return true;
        }
        return false;
    }
    std::vector<std::string> Lines() const { return ReadFileLines(file); }
    // The payload last seen on a topic and its retain flag ("" when none yet).
    std::string Last(const std::string& topic, bool* retained = nullptr) const {
        std::string payload;
        for (const std::string& line : Lines()) {
            if (line.size() < 3 || line.compare(2, topic.size() + 1, topic + " ") != 0) continue;
            payload = line.substr(topic.size() + 3);
            if (retained) *retained = line[0] == '1';
        }
        return payload;
    }
    size_t Count() const { return Lines().size(); }
    // Messages whose topic starts with the prefix.
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : Lines()) n += line.compare(2, prefix.size(), prefix) == 0;
        return n;
    }
    const std::string file;

private:
    Process process;
};

// mosquitto_pub with the given arguments (message, topic, -r ...), at most 5 s.
inline void Pub(int port, const std::string& arguments) {
    RunCommand("mosquitto_pub -h 127.0.0.1 -p " + std::to_string(port) + " " + arguments, 5);
}

// A loopback address whose packets iptables drops on arrival, so a connect or a query to it
// waits as for a host behind a dead route (a drop on the way out would fail at once with
// EPERM). Only in a private network namespace.
class DroppedAddress {
public:
    explicit DroppedAddress(const std::string& address) : address(address) {
        if (!InPrivateNetworkNamespace()) {
            reason = "needs a private network namespace (run the tests in unshare -n)";
            return;
        }
        active = std::system(("iptables -w 5 -A INPUT -d " + address + " -j DROP").c_str()) == 0;
        if (!active) reason = "iptables refused the DROP rule";
    }
    ~DroppedAddress() { Lift(); }
    // Lets the packets pass again.
    void Lift() {
        if (active) std::system(("iptables -w 5 -D INPUT -d " + address + " -j DROP").c_str());
        active = false;
    }
    bool active = false;
    std::string reason;

private:
    std::string address;
};


// Name lookups that wait out the resolver's timeouts (about 6 s): this process (and what it
// starts) gets a mount namespace of its own in which the name server is a loopback address
// whose packets are dropped. Only in a private network namespace, as root.
class SlowNameLookups {
public:
    explicit SlowNameLookups(const std::string& folder) : dns("127.0.0.53") {
        if (!dns.active) {
            reason = dns.reason;
            return;
        }
        const std::string file = folder + "/resolv.conf";
        WriteFileBytes(file, "nameserver 127.0.0.53\noptions timeout:3 attempts:2\n");
        active = ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
        if (!active) reason = std::string("no mount namespace of our own: ") + std::strerror(errno);
    }
    bool active = false;
    std::string reason;

private:
    DroppedAddress dns;
};

inline int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
