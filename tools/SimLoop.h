// The simulator's single-threaded event loop: poll over all sockets, timers and a plant tick.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// Device modules register their sockets here; nothing in the simulator runs on another thread.
class SimLoop {
public:
    using Clock = std::chrono::steady_clock;
    using FdHandler = std::function<void(short revents)>;

    // Calls handler whenever poll reports one of events (POLLIN, POLLOUT) on fd; a second Watch
    // of the same fd replaces the first. Unwatch before closing the descriptor.
    void Watch(int fd, short events, FdHandler handler);
    void Unwatch(int fd);

    // Runs fn once after ms milliseconds; the id cancels it.
    int After(int ms, std::function<void()> fn);
    void Cancel(int id);

    // Runs fn every tickMs with the real seconds since the previous tick.
    void OnTick(std::function<void(double realSeconds)> fn);
    int tickMs = 100;
    // Runs every tick function once with this many seconds, now.
    void TickNow(double realSeconds);

    // Runs until Stop; returns the code given to Stop.
    int Run();
    void Stop(int exitCode);

private:
    struct Watched {
        short events;
        FdHandler handler;
        uint64_t generation;
    };
    struct Timer {
        Clock::time_point due;
        std::function<void()> fn;
    };
    void RunDueTimers();
    int PollTimeoutMs() const;

    std::map<int, Watched> watched;
    std::map<int, Timer> timers;
    std::vector<std::function<void(double)>> tickers;
    Clock::time_point lastTick = Clock::now();
    uint64_t nextGeneration = 1;
    int nextTimer = 1;
    bool running = false;
    int exitCode = 0;
};
