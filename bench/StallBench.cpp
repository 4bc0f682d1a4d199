// How long one measurement cycle holds the event loop on a home network. One iteration is a
// minute of cycles (30, the program's clock moved 2 s per cycle): with every device present
// behind a 25 ms one-way delay and 1 % loss, and with one or both devices absent (the storage
// system never completes a connection, the station never answers). Counters: the mean and the
// longest cycle of the minute, ms, and the share of cycles that read the storage system and
// the station. Needs a private network namespace with iptables for the
// delayed case (skipped otherwise) and an X display (xvfb-run -a).
#include "Clock.h"
#include "DeviceWatch.h"
#include "Globals.h"
#include "NetworkDelay.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TextFiles.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {
const char kS10[] = "127.0.0.91";
const char kKeba[] = "127.0.0.92";
constexpr int kCyclesPerMinute = 30;

std::unique_ptr<OrventoFrame> Window(const std::string& config) {
    char pattern[] = "/tmp/orvento-stall-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return nullptr;
    RewriteWholeFile("Config.cfg", config);
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit(false);  // the test plays the control thread
    return frame;
}

// Runs minutes of cycles; each iteration starts with devices that answered until now.
void Minutes(benchmark::State& state, const std::vector<std::string>& faults) {
    std::vector<std::string> options{"--s10", kS10, "--keba", kKeba, "--speed", "0",
                                     "--set", "plant solar 8000", "--set", "keba car plugged"};
    for (const std::string& fault : faults) {
        options.push_back("--set");
        options.push_back(fault);
    }
    SimulatorProcess sim(options);
    if (!sim.ready()) return state.SkipWithError("simulator");
    int32_t now = 1700000000;
    Clock::SetForTesting([&now] { return now; });
    auto frame = Window(SimulatedPlantConfig(kS10, kKeba));
    double longest = 0, total = 0;
    int64_t cycles = 0, storageRead = 0, stationRead = 0;
    for (auto _ : state) {
        DeviceWatch::ResetAll();
        for (int cycle = 0; cycle < kCyclesPerMinute; ++cycle) {
            now += 2;
            const auto start = std::chrono::steady_clock::now();
            frame->RunCycleHere();
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start).count();
            longest = std::max(longest, ms);
            storageRead += Solar.Status == 0;
            stationRead += WallboxV.Status == 0;
            total += ms;
            ++cycles;
        }
    }
    state.counters["mean_ms"] = total / double(cycles);
    state.counters["longest_ms"] = longest;
    state.counters["storage_read"] = double(storageRead) / double(cycles);
    state.counters["station_read"] = double(stationRead) / double(cycles);
    Clock::SetForTesting(nullptr);
}

void BM_MinuteAllPresentWifi(benchmark::State& state) {
    NetworkDelay s10(kS10, 25, 1.0, 3), keba(kKeba, 25, 1.0, 4);
    if (!s10.active() || !keba.active()) return state.SkipWithError(s10.whyNot().c_str());
    Minutes(state, {});
    // What the cycle needs at this delay: a connection and eight exchanges with the storage
    // system, four reports and about two commands with the station, 50 ms each.
    state.counters["needed_ms"] = 15 * 50;
}

void BM_MinuteStorageAbsent(benchmark::State& state) { Minutes(state, {"s10 fault blackhole"}); }
void BM_MinuteStationAbsent(benchmark::State& state) { Minutes(state, {"keba fault silence"}); }
void BM_MinuteBothAbsent(benchmark::State& state) {
    Minutes(state, {"s10 fault blackhole", "keba fault silence"});
}

BENCHMARK(BM_MinuteAllPresentWifi)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinuteStorageAbsent)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinuteStationAbsent)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinuteBothAbsent)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "needs a display: run under xvfb-run -a\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
