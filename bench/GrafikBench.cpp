// Benchmarks of the history chart on an energy log of a day, a month and a year: loading beside
// a plain read of the file, one redraw at 800 x 440, and the memory the samples take.
// Run under Xvfb: the chart is a real window.
#include "../tests/logging/SunnyDayFixture.h"
#include "EnergyLog.h"
#include "WindowState.h"
#include "Grafik.h"
#include "TextFiles.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

namespace {
// A plain GUI application object, so that windows can be created.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// The logs live in one scratch directory for the whole run, one file per length.
std::string scratch;

std::string LogPath(int days) { return scratch + "/Energy-" + std::to_string(days) + ".log"; }

void WriteLog(int days) {
    const std::string log = SunnyDaysLog(1, 1, 2026, days);
    FILE* f = std::fopen(LogPath(days).c_str(), "wb");
    if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size()) std::abort();
    std::fclose(f);
}

// Points "Energy.log" in the working directory at the log of the given length.
void UseLog(int days) {
    ::unlink("Energy.log");
    if (::symlink(LogPath(days).c_str(), "Energy.log") != 0) std::abort();
}

// The whole file into memory, as the program's text files are read.
void PlainRead(benchmark::State& state) {
    UseLog(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        std::string bytes;
        ReadWholeFile("Energy.log", bytes);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(PlainRead)->Arg(1)->Arg(31)->Arg(365)->Unit(benchmark::kMillisecond);

// The least a reader must do: the bytes in pieces of 1 MiB into one buffer, nothing kept.
void PieceRead(benchmark::State& state) {
    UseLog(static_cast<int>(state.range(0)));
    std::vector<char> piece(1 << 20);
    for (auto _ : state) {
        const int fd = ::open("Energy.log", O_RDONLY);
        while (::read(fd, piece.data(), piece.size()) > 0) benchmark::DoNotOptimize(piece.data());
        ::close(fd);
    }
}
BENCHMARK(PieceRead)->Arg(1)->Arg(31)->Arg(365)->Unit(benchmark::kMillisecond);

void Load(benchmark::State& state) {
    UseLog(static_cast<int>(state.range(0)));
    size_t samples = 0;
    double bytesPerSample = 0, heapPerSample = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t heapBefore = mallinfo2().uordblks;
        Grafik* chart = new Grafik(nullptr, -1);
        state.ResumeTiming();
        chart->OnInit();
        state.PauseTiming();
        chart->m_timer->Stop();
        samples = chart->SampleCount();
        const size_t capacity = chart->arrTimestamp.capacity() + chart->arrHaus.capacity() +
                                chart->arrNetz.capacity() + chart->arrSolar.capacity() +
                                chart->arrWallbox.capacity() + chart->arrSpeicher.capacity();
        bytesPerSample = static_cast<double>(capacity * sizeof(int32_t)) / samples;
        // Everything the open chart holds on the heap, window included, per sample.
        heapPerSample = static_cast<double>(mallinfo2().uordblks - heapBefore) / samples;
        delete chart;
        state.ResumeTiming();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["array_bytes_per_sample"] = bytesPerSample;
    state.counters["heap_bytes_per_sample"] = heapPerSample;
}
BENCHMARK(Load)->Arg(1)->Arg(31)->Arg(365)->Unit(benchmark::kMillisecond);

// The same lines through text decoding and the per-line text reader, for comparison.
void LoadAsText(benchmark::State& state) {
    UseLog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string bytes;
        ReadWholeFile("Energy.log", bytes);
        size_t taken = 0;
        for (const wxString& line : DecodeLines(bytes)) {
            EnergySample s;
            taken += ParseEnergyLine(line, s);
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(LoadAsText)->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);

// One redraw with the history loaded: args are days of history, hours shown, display mode
// (0 Kombiniert, 1 Produktion, 2 Verbrauch). The window ends with the last record.
void Redraw(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    UseLog(days);
    Grafik* chart = new Grafik(nullptr, -1);
    chart->OnInit();
    chart->m_timer->Stop();
    Kombiniert = state.range(2) == 0;
    Produktion = state.range(2) == 1;
    Verbrauch = state.range(2) == 2;
    chart->Size = wxSize(800, 440);
    chart->Folgen = false;
    chart->AnzeigeSpanne = static_cast<int>(state.range(1));
    chart->Endzeit = wxDateTime(wxLongLong((LocalMidnight(1, 1, 2026) + days * 86400LL) * 1000));
    chart->Line();
    for (auto _ : state) {
        chart->Clear = true;  // include the erase, as in follow mode
        chart->Line();
    }
    delete chart;
}
BENCHMARK(Redraw)
    ->Args({1, 12, 0})
    ->Args({31, 12, 0})
    ->Args({365, 12, 0})
    ->Args({365, 12, 1})
    ->Args({365, 12, 2})
    ->Args({365, 24, 0})
    ->Args({365, 600, 0})
    ->Unit(benchmark::kMillisecond);
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (run under xvfb-run -a)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    char pattern[] = "/tmp/orvento-bench-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return 1;
    scratch = pattern;
    for (int days : {1, 31, 365}) WriteLog(days);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int days : {1, 31, 365}) ::unlink(LogPath(days).c_str());
    ::unlink("Energy.log");
    ::rmdir(scratch.c_str());
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
