// Cost of one energy record for a log of one day, one month and one year of records: the time
// of the entry, and the bytes it hands to storage. The program runs for years from an SD card,
// so the bytes per entry must stay near the size of the record, whatever the log's length.
#include "Globals.h"
#include "TextFiles.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
const char kRecord[] =
    "06-12-2026 13:05:02 Solar: 4210 Netz: -2070 Batterie: 1500 Haus: 640 Wallbox_P: 0 "
    "Wallbox_Rel: 0\n";

// On the disk, not in memory: storage accounting (write_bytes) counts only for a real file
// system. /var/tmp is disk-backed where /tmp may be a tmpfs.
std::string Directory() {
    static std::string dir = [] {
        char pattern[] = "/var/tmp/orvento-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : ".");
    }();
    return dir;
}

// One counter of /proc/self/io: "wchar" counts the bytes passed to write calls (and copied in
// the kernel), "write_bytes" the bytes this process caused to be sent to storage.
long long IoCounter(const std::string& name) {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == name + ":") return value;
    return -1;
}

// "Energy.log" in the bench directory with the given number of records.
void MakeLog(long records) {
    std::string bytes;
    bytes.reserve(size_t(records) * (sizeof kRecord - 1));
    for (long i = 0; i < records; ++i) bytes += kRecord;
    RewriteWholeFile(Directory() + "/Energy.log", bytes);
    // Start from a clean page cache state: the log's own pages are already on disk.
    sync();
}

void BM_AppendEnergyRecord(benchmark::State& state) {
    if (chdir(Directory().c_str()) != 0) state.SkipWithError("chdir");
    MakeLog(state.range(0));
    const long long wcharBefore = IoCounter("wchar");
    const long long storageBefore = IoCounter("write_bytes");
    for (auto _ : state)
        clogg.LogEntryEnergy("Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6");
    // Dirty pages count when they are dirtied, so no flush is needed to see them.
    const double n = double(state.iterations());
    state.counters["written_B"] = double(IoCounter("wchar") - wcharBefore) / n;
    state.counters["storage_B"] = double(IoCounter("write_bytes") - storageBefore) / n;
    std::remove((Directory() + "/Energy.log").c_str());
}

// One day, one month, one year of minute records.
BENCHMARK(BM_AppendEnergyRecord)
    ->Arg(1440)
    ->Arg(43200)
    ->Arg(525600)
    ->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
