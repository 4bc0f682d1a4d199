// The control thread's schedule, its message queue and the snapshot it publishes.
#include "ControlThread.h"
#include "Clock.h"
#include "EnergieZaehler.h"
#include "Messzyklus.h"
#include "NET.h"
#include "Takt.h"
#include <chrono>
#include <wx/intl.h>

ControlThread Steuerung;

ControlThread::~ControlThread() { Stop(); }

void ControlThread::Start(std::function<void()> published) {
    std::lock_guard<std::mutex> guard(lock);
    if (running) return;
    onPublished = std::move(published);
    stopRequested = false;
    running = true;
    thread = std::thread(&ControlThread::Loop, this);
}

void ControlThread::SetObserver(std::function<void(const Snapshot&)> fn) {
    observer = std::move(fn);
}

void ControlThread::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!running) return;
        stopRequested = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
    std::lock_guard<std::mutex> guard(lock);
    running = false;
    onPublished = nullptr;
}

void ControlThread::Reset() {
    Stop();
    std::lock_guard<std::mutex> guard(lock);
    queue.clear();
    posted = applied = 0;
    latest = Snapshot();
}

bool ControlThread::Running() const {
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

uint64_t ControlThread::Post(Message message) {
    std::lock_guard<std::mutex> guard(lock);
    queue.emplace_back(++posted, std::move(message));
    return posted;
}

Snapshot ControlThread::Latest() const {
    std::lock_guard<std::mutex> guard(lock);
    return latest;
}

Snapshot ControlThread::Current() const {
    if (Running()) return Latest();
    Snapshot s = Latest();
    FillSnapshot(s);
    std::lock_guard<std::mutex> guard(lock);
    s.angewendet = applied;
    return s;
}

void ControlThread::ApplyMessages() {
    std::deque<std::pair<uint64_t, Message>> taken;
    {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(queue);
    }
    // Run outside the lock: a message may send a command to the station.
    for (auto& [number, message] : taken) {
        message();
        std::lock_guard<std::mutex> guard(lock);
        applied = number;
    }
}

void ControlThread::RunOnce() {
    ApplyMessages();
    Messzyklus::Run();
    Publish();
}

void ControlThread::Publish() {
    Snapshot fresh;
    FillSnapshot(fresh);
    const wxString hinweis = Regelung.HinweisAbholen();
    std::function<void()> tell;
    if (observer) observer(fresh);
    {
        std::lock_guard<std::mutex> guard(lock);
        fresh.cycles = latest.cycles + 1;
        fresh.angewendet = applied;
        fresh.hinweis = hinweis.empty() ? latest.hinweis : hinweis;
        fresh.hinweisNr = latest.hinweisNr + (hinweis.empty() ? 0 : 1);
        latest = std::move(fresh);
        tell = onPublished;
    }
    if (tell) tell();
}

void ControlThread::StartSequence() {
    // The sequences go out whole, whatever the station was told before.
    NET net;
    net.SendCMDWallboxAlways(_T("Anzeige Online"));
    net.SendCMDWallboxAlways(_T("failsafe"));
    net.SendCMDWallboxAlways(_T("disable"));
    clogg.LogEntry(_("Programm gestartet"));
}

void ControlThread::ShutdownSequence() {
    NET net;
    net.SendCMDWallboxAlways(_T("Anzeige Offline"));
    Regelung.failsafeTimeout = 0;  // a timeout of 0 switches the station's failsafe off
    net.SendCMDWallboxAlways(_T("failsafe"));
    net.SendCMDWallboxAlways(_T("enable"));
    net.SendCMDWallboxAlways(_T("Stop"));
    clogg.LogEntry(_("Programmende"));
}

void ControlThread::Loop() {
    using std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(kZyklusMs);
    // Choices made before the start (the first-start setup) come before the start-up sequence.
    ApplyMessages();
    StartSequence();
    Publish();
    auto next = steady_clock::now() + period;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait_until(guard, next, [this] { return stopRequested; });
            if (stopRequested) break;
        }
        RunOnce();
        // The schedule, not the end of the run, sets the next one: no drift. After a late run
        // the next one is the next point of the schedule still ahead, never a burst of runs
        // to catch up.
        next += period;
        const auto now = steady_clock::now();
        while (next <= now) next += period;
    }
    // A choice made just before the exit (a new failsafe) still counts for the last word.
    ApplyMessages();
    ShutdownSequence();
    Regelung.LetzterLauf();
    Zaehler.Sichern();
    Publish();
}

void FillSnapshot(Snapshot& s) {
    s.WR = WR;
    s.Solar = Solar;
    s.Haus = Haus;
    s.Speicher = Speicher;
    s.Netz = Netz;
    s.WallboxV = WallboxV;
    s.Session = Session;
    s.Auto = Auto;
    s.Regelung = Regelung;
    s.SliderValue = SliderValue;
    s.RegelCounter = RegelCounter;
    s.stationFailureShown = Messzyklus::StationFailureShown();
    s.stationFailure = Messzyklus::StationFailure();
    s.Zaehlerstand = Zaehler.Werte();
    s.zeit = Clock::Now();
}
