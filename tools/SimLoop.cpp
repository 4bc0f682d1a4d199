// The simulator's event loop.
#include "SimLoop.h"
#include <algorithm>
#include <poll.h>

void SimLoop::Watch(int fd, short events, FdHandler handler) {
    // Each Watch takes a new generation number, even for an fd already watched, so Run can tell a
    // watch replaced during a poll round from the one it actually polled.
    watched[fd] = Watched{events, std::move(handler), nextGeneration++};
}

void SimLoop::Unwatch(int fd) { watched.erase(fd); }

// Ids count up from 1, so a Cancel of an id that has already run or been cancelled just erases
// nothing.
int SimLoop::After(int ms, std::function<void()> fn) {
    const int id = nextTimer++;
    timers[id] = Timer{Clock::now() + std::chrono::milliseconds(ms), std::move(fn)};
    return id;
}

void SimLoop::Cancel(int id) { timers.erase(id); }

void SimLoop::OnTick(std::function<void(double)> fn) { tickers.push_back(std::move(fn)); }

// lastTick is left alone, so the regular tick still comes on its own schedule after this extra
// one.
void SimLoop::TickNow(double realSeconds) {
    for (auto& tick : tickers) tick(realSeconds);
}

void SimLoop::Stop(int code) {
    running = false;
    exitCode = code;
}

// The wait ends at the next tick or at the earliest timer, whichever is sooner. For example, with
// tickMs 100, the last tick 70 ms ago and a timer due in 10 ms, it returns 10. A time already past
// gives 0, so poll returns at once.
int SimLoop::PollTimeoutMs() const {
    auto next = lastTick + std::chrono::milliseconds(tickMs);
    for (const auto& entry : timers) next = std::min(next, entry.second.due);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, wait.count()));
}

// Due ids are collected before any runs, because a timer function may add or cancel timers. One
// added now with a past due time waits for the next round.
void SimLoop::RunDueTimers() {
    const auto now = Clock::now();
    std::vector<int> due;
    for (const auto& entry : timers)
        if (entry.second.due <= now) due.push_back(entry.first);
    for (int id : due) {
        auto found = timers.find(id);
        if (found == timers.end()) continue;  // cancelled by an earlier timer
        // The entry is erased before fn runs, so fn may call After again or Cancel its own id
        // without effect on this call.
        auto fn = std::move(found->second.fn);
        timers.erase(found);
        fn();
    }
    if (now - lastTick >= std::chrono::milliseconds(tickMs)) {
        // Tickers get the measured gap, not tickMs: a poll that returned 130 ms after the last
        // tick passes 0.13.
        const double seconds = std::chrono::duration<double>(now - lastTick).count();
        lastTick = now;
        for (auto& tick : tickers) tick(seconds);
    }
}

int SimLoop::Run() {
    running = true;
    while (running) {
        std::vector<pollfd> fds;
        std::vector<uint64_t> generations;
        for (const auto& entry : watched) {
            fds.push_back(pollfd{entry.first, entry.second.events, 0});
            generations.push_back(entry.second.generation);
        }
        const int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
        for (size_t i = 0; ready > 0 && i < fds.size() && running; ++i) {
            if (fds[i].revents == 0) continue;
            auto found = watched.find(fds[i].fd);
            // A handler earlier in this round may have dropped or replaced this watch.
            if (found == watched.end() || found->second.generation != generations[i]) continue;
            // The handler is copied because running it may Unwatch or replace this entry, which
            // would destroy the stored function while it runs.
            FdHandler handler = found->second.handler;
            handler(fds[i].revents);
        }
        if (running) RunDueTimers();
    }
    return exitCode;
}
