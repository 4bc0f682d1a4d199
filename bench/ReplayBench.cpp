// The what-if replay on a made-up year: 525,600 minute records with 300 sessions, read and then
// replayed through the real control. Reports the seconds per variant and the peak memory.
#include "Aufzeichnung.h"
#include "Nachspiel.h"
#include "Probejahr.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The folder with the year, written once per process; the replay runs in a folder of its own.
const std::string& Jahr() {
    static std::string ordner = [] {
        char muster[] = "/tmp/orvento-replaybench-XXXXXX";
        std::string o = mkdtemp(muster) ? muster : "/tmp";
        SchreibeProbejahr(o, Probejahr());
        char arbeit[] = "/tmp/orvento-replaybench-run-XXXXXX";
        if (!mkdtemp(arbeit) || chdir(arbeit) != 0) return std::string();
        return o;
    }();
    return ordner;
}

double PeakMegabytes() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ReadYear(benchmark::State& state) {
    const std::string ordner = Jahr();
    Aufzeichnung a;
    std::string fehler;
    for (auto _ : state) benchmark::DoNotOptimize(LeseAufzeichnung(ordner, a, fehler));
    state.counters["minutes"] = double(a.minuten.size());
    state.counters["sessions"] = double(a.sitzungen.size());
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_ReplayYear(benchmark::State& state) {
    Aufzeichnung a;
    std::string fehler;
    if (!LeseAufzeichnung(Jahr(), a, fehler)) {
        state.SkipWithError(fehler.c_str());
        return;
    }
    const Speicherdaten speicher = SchaetzeSpeicher(a.minuten);
    const Variante v = state.range(0) ? Variante{"Start 1400", {{"Startüberschuss", "1400"}}}
                                      : Variante{"Wie eingestellt", {}};
    Ergebnis e;
    for (auto _ : state)
        if (!Nachspielen(a, v, speicher, e, fehler)) state.SkipWithError(fehler.c_str());
    state.counters["car_kWh"] = e.gesamt.autoWh / 1000;
    state.counters["solar_share_pct"] = e.gesamt.Solaranteil();
    state.counters["enables"] = e.gesamt.freigaben;
    state.counters["battery_kWh"] = speicher.kapazitaetWh / 1000;
    state.counters["peak_MB"] = PeakMegabytes();
}
}  // namespace

BENCHMARK(BM_ReadYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReplayYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
