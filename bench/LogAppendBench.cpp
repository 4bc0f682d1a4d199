// Cost of appending one energy record (the whole-file rewrite) beside a plain durable copy of the
// same file, for a log of one day, one month and one year of records.
#include "Globals.h"
#include "TextFiles.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
const char kRecord[] =
    "06-12-2026 13:05:02 Solar: 4210 Netz: -2070 Batterie: 1500 Haus: 640 Wallbox_P: 0 "
    "Wallbox_Rel: 0\n";

std::string Directory() {
    static std::string dir = [] {
        char pattern[] = "/tmp/orvento-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

// A log of the given number of records; rebuilt when its size differs.
std::string MakeLog(long records) {
    const std::string path = Directory() + "/Energy-" + std::to_string(records) + ".log";
    std::string bytes;
    bytes.reserve(records * (sizeof kRecord - 1));
    for (long i = 0; i < records; ++i) bytes += kRecord;
    RewriteWholeFile(path, bytes);
    return path;
}

// What a careful copy costs: read everything, write it to a new file, flush it to disk.
void DurableCopy(const std::string& from, const std::string& to) {
    std::string bytes;
    ReadWholeFile(from, bytes);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) perror("write");
    ::fsync(fd);
    ::close(fd);
}

void BM_AppendEnergyRecord(benchmark::State& state) {
    const std::string log = MakeLog(state.range(0));
    if (chdir(Directory().c_str()) != 0) state.SkipWithError("chdir");
    // The writer appends to "Energy.log" in the working directory.
    std::rename(log.c_str(), (Directory() + "/Energy.log").c_str());
    for (auto _ : state) clogg.LogEntryEnergy("Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6");
    state.SetBytesProcessed(state.iterations() * state.range(0) * (sizeof kRecord - 1));
    std::remove((Directory() + "/Energy.log").c_str());
}

void BM_DurableCopy(benchmark::State& state) {
    const std::string log = MakeLog(state.range(0));
    for (auto _ : state) DurableCopy(log, log + ".copy");
    state.SetBytesProcessed(state.iterations() * state.range(0) * (sizeof kRecord - 1));
}

void BM_PlainCopy(benchmark::State& state) {
    const std::string log = MakeLog(state.range(0));
    for (auto _ : state) {
        std::string bytes;
        ReadWholeFile(log, bytes);
        FILE* out = std::fopen((log + ".copy").c_str(), "wb");
        if (out) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
}

// One day, one month, one year of minute records.
#define LOG_SIZES Arg(1440)->Arg(43200)->Arg(525600)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_AppendEnergyRecord)->LOG_SIZES;
BENCHMARK(BM_DurableCopy)->LOG_SIZES;
BENCHMARK(BM_PlainCopy)->LOG_SIZES;
}  // namespace

BENCHMARK_MAIN();
