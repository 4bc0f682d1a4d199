// The event loop and the control thread side by side, with the real control thread running. For
// a minute per case (--duration_s=N to change it) a probe thread posts to the event loop every
// 10 ms, stamped on the steady clock, and records how late each post is handled (late_*); it
// keeps a stamping message queued for the control thread, which runs it first thing in each run
// (period_*: start to start), and it stamps each new snapshot (shown_gap_*: start plus the run's
// own duration). Cases: the simulated S10 and KEBA behind 25 ms one-way delay and 1 % loss, both
// absent, plain loopback, loopback while the history chart opens a year of "Energy.log" four
// times, and loopback at rest without the probe (CPU time over wall time as a share of a core,
// and the resident memory at the end). Every case has a year of "Energy.log" in its folder.
// Run as root (the delayed case needs iptables in a network namespace of its own):
//   unshare -n bash -c 'ip link set lo up &&
//     xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/bench_EventLoopBench'
#include "../tests/logging/SunnyDayFixture.h"
#include "ControlThread.h"
#include "DeviceWatch.h"
#include "Grafik.h"
#include "NetworkDelay.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TextFiles.h"
#include "WindowState.h"
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {
using Steady = std::chrono::steady_clock;
const char kS10[] = "127.0.0.95";
const char kKeba[] = "127.0.0.96";
constexpr auto kProbeEvery = std::chrono::milliseconds(10);
int durationS = 60;       // of each case; --duration_s=N
std::string yearLogPath;  // a year of energy records, copied into each case's folder

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What the probe saw: arrival delays of its posts, the start of each control run and the times
// new snapshots appeared. Shared with the posts still queued when a case ends.
struct Probe {
    std::vector<double> lateMs;                 // event loop side only
    std::mutex startsLock;
    std::vector<Steady::time_point> starts;     // control thread, under startsLock
    std::atomic<bool> stampQueued{false};
    std::vector<Steady::time_point> snapshots;  // probe thread only
    std::atomic<bool> stop{false};
};

// Posts to the event loop on a steady 10 ms schedule and watches the snapshot counter. It also
// keeps one message queued for the control thread: messages run first thing in a run, so the
// message's stamp is the run's start on the control's own schedule.
void ProbeThread(std::shared_ptr<Probe> probe) {
    uint64_t seen = Steuerung.Latest().cycles;
    auto next = Steady::now();
    while (!probe->stop.load()) {
        next += kProbeEvery;
        std::this_thread::sleep_until(next);
        const Steady::time_point sent = Steady::now();
        const uint64_t cycles = Steuerung.Latest().cycles;
        if (cycles != seen) {
            seen = cycles;
            probe->snapshots.push_back(sent);
        }
        if (!probe->stampQueued.exchange(true))
            Steuerung.Post([probe] {
                std::lock_guard<std::mutex> guard(probe->startsLock);
                probe->starts.push_back(Steady::now());
                probe->stampQueued = false;
            });
        wxTheApp->CallAfter([probe, sent] {
            if (!probe->stop.load()) probe->lateMs.push_back(Ms(Steady::now() - sent));
        });
    }
}

// Runs the toolkit's event loop for the given time; every tick of 100 ms may act (the chart).
void RunLoop(int seconds, const std::function<void(double elapsedS)>& tick) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const Steady::time_point start = Steady::now();
    wxTimer end, ticker;
    end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (tick) tick(std::chrono::duration<double>(Steady::now() - start).count());
    });
    end.StartOnce(seconds * 1000);
    if (tick) ticker.Start(100);
    loop.Run();
    ticker.Stop();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double RssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// The remote view configured for a broker that is not there (nothing listens on port 1).
bool brokerGone = false;

// A fresh folder with the plant's configuration and a year of energy records.
bool CaseFolder(std::string& folder) {
    char pattern[] = "/tmp/orvento-loop-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return false;
    folder = pattern;
    std::string year;
    if (!ReadWholeFile(yearLogPath, year)) return false;
    RewriteWholeFile("Energy.log", year);
    RewriteWholeFile("Config.cfg", SimulatedPlantConfig(kS10, kKeba));
    if (brokerGone) RewriteWholeFile("Fernzugriff.cfg", "MqttServer=127.0.0.1\nMqttPort=1\n");
    return true;
}

// Opens the chart at second 5, 20, 35 and 50 and closes it 12 s later: each opening reads the
// whole year again on the window's thread.
struct ChartOpener {
    OrventoFrame* frame;
    int opened = 0;
    double openAtS = 5;
    double closeAtS = 1e9;
    void operator()(double elapsedS) {
        if (elapsedS >= closeAtS) {
            closeAtS = 1e9;
            for (wxWindow* window : wxTopLevelWindows)
                if (dynamic_cast<Grafik*>(window)) window->Destroy();
        }
        if (elapsedS < openAtS || Grafikoffen) return;
        openAtS += 15;
        closeAtS = elapsedS + 12;
        wxCommandEvent open(wxEVT_COMMAND_MENU_SELECTED, OrventoFrame::ID_Grafik);
        frame->OnGrafik(open);
        opened += Grafikoffen;
    }
};

// Min, max and mean spacing of the given times, and how many spacings there were.
void Gaps(benchmark::State& state, const std::string& name,
          const std::vector<Steady::time_point>& times) {
    double lo = 1e9, hi = 0, sum = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const double ms = Ms(times[i] - times[i - 1]);
        lo = std::min(lo, ms);
        hi = std::max(hi, ms);
        sum += ms;
    }
    const size_t gaps = times.size() > 1 ? times.size() - 1 : 0;
    if (gaps == 0) return;
    state.counters[name + "_min_ms"] = lo;
    state.counters[name + "_max_ms"] = hi;
    state.counters[name + "_mean_ms"] = sum / double(gaps);
    state.counters[name + "s"] = double(gaps);
}

std::vector<Steady::time_point> Skip1(const std::vector<Steady::time_point>& times) {
    if (times.empty()) return times;
    return std::vector<Steady::time_point>(times.begin() + 1, times.end());
}

void Report(benchmark::State& state, Probe& probe) {
    std::vector<double> late = probe.lateMs;
    if (!late.empty()) {
        std::sort(late.begin(), late.end());
        double sum = 0;
        for (double ms : late) sum += ms;
        state.counters["late_max_ms"] = late.back();
        state.counters["late_mean_ms"] = sum / double(late.size());
        state.counters["late_p99_ms"] = late[late.size() * 99 / 100];
        state.counters["probes"] = double(late.size());
    }
    std::lock_guard<std::mutex> guard(probe.startsLock);
    // The first stamps may belong to the start-up, which sends its sequence before the
    // schedule begins: the spacings count from the first run on.
    Gaps(state, "period", Skip1(probe.starts));
    // When the window can first see each run: the start plus the run's own duration.
    Gaps(state, "shown_gap", Skip1(probe.snapshots));
}

enum class Plant { Present, Absent };

// One case: simulator, main window with its control thread, a minute of the event loop.
void Minute(benchmark::State& state, Plant plant, bool probing, bool chart) {
    std::vector<std::string> options{"--s10", kS10, "--keba", kKeba, "--speed", "0",
                                     "--set", "plant solar 8000", "--set", "keba car plugged"};
    if (plant == Plant::Absent)
        for (const char* fault : {"s10 fault blackhole", "keba fault silence"})
            options.insert(options.end(), {"--set", fault});
    SimulatorProcess sim(options);
    if (!sim.ready()) return state.SkipWithError("simulator");
    std::string folder;
    if (!CaseFolder(folder)) return state.SkipWithError("case folder");
    DeviceWatch::ResetAll();
    Steuerung.Reset();
    for (auto _ : state) {
        auto frame = std::make_unique<OrventoFrame>(nullptr);
        frame->Show();
        frame->OnInit();  // starts the control thread
        auto probe = std::make_shared<Probe>();
        std::thread watcher;
        if (probing) watcher = std::thread(ProbeThread, probe);
        ChartOpener opener{frame.get()};
        const double cpuBefore = CpuSeconds();
        const Steady::time_point start = Steady::now();
        RunLoop(durationS, chart ? std::function<void(double)>(std::ref(opener)) : nullptr);
        const double wallS = std::chrono::duration<double>(Steady::now() - start).count();
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpuBefore) / wallS;
        state.counters["rss_mb"] = RssMb();
        probe->stop = true;
        if (watcher.joinable()) watcher.join();
        if (probing) Report(state, *probe);
        if (chart) state.counters["chart_opened"] = opener.opened;
        for (wxWindow* window : wxTopLevelWindows)
            if (window != frame.get()) window->Destroy();
        frame.reset();  // stops and joins the control thread
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    Steuerung.Reset();
    if (chdir("/") == 0) std::filesystem::remove_all(folder);
}

void BM_WifiBothPresent(benchmark::State& state) {
    NetworkDelay s10(kS10, 25, 1.0, 5), keba(kKeba, 25, 1.0, 6);
    if (!s10.active() || !keba.active()) return state.SkipWithError(s10.whyNot().c_str());
    Minute(state, Plant::Present, true, false);
}
void BM_BothAbsent(benchmark::State& state) { Minute(state, Plant::Absent, true, false); }
void BM_Loopback(benchmark::State& state) { Minute(state, Plant::Present, true, false); }
void BM_LoopbackChartOpening(benchmark::State& state) {
    Minute(state, Plant::Present, true, true);
}
// The remote view's broker absent: its client retries in the background.
void BM_LoopbackBrokerGone(benchmark::State& state) {
    brokerGone = true;
    Minute(state, Plant::Present, true, false);
    brokerGone = false;
}
// At rest, for CPU and memory: no probe waking the loop and the snapshot every 10 ms.
void BM_LoopbackAtRest(benchmark::State& state) { Minute(state, Plant::Present, false, false); }

// At rest first, so that the resident memory is not that of the chart's cases before it.
BENCHMARK(BM_LoopbackAtRest)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WifiBothPresent)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BothAbsent)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Loopback)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LoopbackChartOpening)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LoopbackBrokerGone)->Unit(benchmark::kSecond)->Iterations(1);

// Takes --duration_s=N out of the arguments before the benchmark library sees them.
void TakeDuration(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--duration_s=", 13) == 0)
            durationS = std::max(1, std::atoi(argv[i] + 13));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
}  // namespace

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    TakeDuration(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "needs a display: run under xvfb-run -a\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    char pattern[] = "/tmp/orvento-year-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    yearLogPath = std::string(pattern) + "/Energy.log";
    RewriteWholeFile(yearLogPath, SunnyDaysLog(1, 1, 2025, 365));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(yearLogPath.c_str());
    ::rmdir(pattern);
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
