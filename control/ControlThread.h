// The control thread: every device exchange and the charge control, on a steady 2000 ms schedule.
#pragma once
#include "Snapshot.h"
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Owns the plant records and the devices (see Globals.h). The window talks to it only through
// Post (its choices) and Latest (what it shows); neither waits for a device.
class ControlThread {
public:
    using Message = std::function<void()>;

    ControlThread() = default;
    ~ControlThread();
    ControlThread(const ControlThread&) = delete;
    ControlThread& operator=(const ControlThread&) = delete;

    // Starts the thread: it sends the start-up sequence at once, then runs a cycle every
    // kZyklusMs. published is called on the control thread after each snapshot (the window
    // wakes its event loop with it); it must not block.
    void Start(std::function<void()> published);
    // Called on the control thread with each new snapshot (the remote view publishes it);
    // set before Start. It must only copy: the next run waits for it.
    void SetObserver(std::function<void(const Snapshot&)> observer);
    // Ends the thread: it finishes the run it is in, sends the shut-down sequence, closes and
    // logs the session and is joined. Safe to call more than once; does nothing if not started.
    void Stop();
    bool Running() const;
    // Stops the thread and forgets queued messages and the snapshot: for tests.
    void Reset();

    // Queues a message for the control thread, run at the start of its next run (the toolkit's
    // thread or a network thread). Returns its number, as a snapshot counts them in angewendet.
    uint64_t Post(Message message);
    // A copy of the newest snapshot; the lock is held only for the copy.
    Snapshot Latest() const;
    // What a window shows: the newest snapshot while the thread runs; before it starts (the
    // first-start setup) or without it (tests) a fresh copy of the records, which the calling
    // thread may then read as it is the only one.
    Snapshot Current() const;

    // The steps of the thread, public for tests and the screenshots, which play the control
    // thread on their own thread while it is not running.
    void RunOnce();        // messages, one measurement cycle, snapshot
    void ApplyMessages();  // runs the queued messages in order
    void Publish();        // copies the records into the newest snapshot
    static void StartSequence();     // "Anzeige Online", the failsafe, "disable"
    static void ShutdownSequence();  // "Anzeige Offline", failsafe off, "enable", "Stop"

private:
    void Loop();

    mutable std::mutex lock;  // guards everything below; never held across a device exchange
    std::condition_variable wake;
    std::deque<std::pair<uint64_t, Message>> queue;
    uint64_t posted = 0;
    uint64_t applied = 0;  // written by the control thread only, under the lock
    bool stopRequested = false;
    Snapshot latest;
    std::function<void()> onPublished;
    std::function<void(const Snapshot&)> observer;  // the control thread's own
    std::thread thread;
    bool running = false;
};

// The program's one control thread; the main window starts and stops it.
extern ControlThread Steuerung;
