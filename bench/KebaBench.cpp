// A full station read (four reports) against the simulator, beside four bare UDP round trips
// of the same requests to the same simulated station.
#include "Globals.h"
#include "KEBAP30.h"
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include "SimulatorProcess.h"
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {
const char* const Station = "127.0.0.73";
const char* const Requests[] = {"report 1", "report 2", "report 3", "report 100"};

// The simulator for the whole run; ends with its input pipe when the benchmark exits.
// The simulator for the whole run.
SimulatorProcess& Sim() {
    static SimulatorProcess simulator({"--keba", Station, "--speed", "0"});
    return simulator;
}

// One socket on port 7090 (where the station answers) kept for the whole run; each round trip
// is one sendto and one recv with a bounded wait.
class BareClient {
public:
    BareClient() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(7090);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        station.sin_family = AF_INET;
        station.sin_port = htons(7090);
        inet_pton(AF_INET, Station, &station.sin_addr);
    }
    ~BareClient() { close(fd); }
    bool RoundTrip(const char* request) {
        sendto(fd, request, strlen(request), 0, reinterpret_cast<sockaddr*>(&station),
               sizeof station);
        pollfd waiting{fd, POLLIN, 0};
        char answer[1024];
        // A longer bound than the client's 30 ms, so a busy machine does not end the run.
        return poll(&waiting, 1, 500) == 1 && recv(fd, answer, sizeof answer, 0) > 0;
    }
    bool bound = false;

private:
    int fd = -1;
    sockaddr_in station{};
};

void BM_FourBareRoundTrips(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator did not start");
    BareClient client;
    if (!client.bound) return state.SkipWithError("port 7090 not available");
    for (auto _ : state) {
        for (const char* request : Requests)
            if (!client.RoundTrip(request)) return state.SkipWithError("no answer");
    }
}

void BM_ReadRegister(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator did not start");
    KEBAP30 client;
    int64_t failed = 0;  // reads that missed the 30 ms window on a busy machine
    for (auto _ : state) {
        if (client.ReadRegister(Station) != 0) ++failed;
    }
    state.counters["failed"] = double(failed);
    benchmark::DoNotOptimize(WallboxV.actLeistung);
}

BENCHMARK(BM_FourBareRoundTrips)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(3);
BENCHMARK(BM_ReadRegister)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(3);
}  // namespace

BENCHMARK_MAIN();
