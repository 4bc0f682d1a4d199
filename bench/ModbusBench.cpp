// Storage-system and charge-controller reads against the simulator, beside a bare loopback
// connect with one and with eight request/answer round trips.
#include "Globals.h"
#include "PHOENIX1.h"
#include "S10E3DC.h"
#include <arpa/inet.h>
#include "SimulatorProcess.h"
#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {
// Loopback addresses where the simulator serves the storage system and the charge controller; the
// bare exchanges below connect to Storage on port 502.
const char* const Storage = "127.0.0.71";
const char* const Controller = "127.0.0.72";

// The simulator for the whole run.
SimulatorProcess& Sim() {
    // Started on the first call and shared by every benchmark here. The --set options put the
    // controller in a given state before any read.
    static SimulatorProcess simulator({"--s10", Storage, "--phoenix", Controller, "--speed", "0", "--set",
                                 "phoenix pwm 16", "--set", "phoenix enable 1"});
    return simulator;
}

// Plain blocking client: connect, n requests for two S10 registers, close. False on failure.
bool BareExchange(int roundTrips) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(502);
    inet_pton(AF_INET, Storage, &where.sin_addr);
    bool good = connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    // Modbus TCP request: transaction 0, protocol 0, six bytes follow, unit 9, function 3 (read
    // holding registers), start 0x9C83, two registers.
    const unsigned char request[12] = {0, 0, 0, 0, 0, 6, 9, 3, 0x9C, 0x83, 0, 2};
    for (int i = 0; good && i < roundTrips; ++i) {
        unsigned char answer[261];
        // MSG_NOSIGNAL makes a peer that has closed return an error instead of raising SIGPIPE.
        good = send(fd, request, sizeof request, MSG_NOSIGNAL) == 12;
        // recv may deliver the answer in pieces, so it loops until 13 bytes arrive: 7 header
        // bytes, function, byte count and 2 × 2 register bytes. A zero or negative return ends the
        // exchange as failed.
        for (int got = 0; good && got < 13;) {
            const ssize_t n = recv(fd, answer + got, sizeof answer - got, 0);
            good = n > 0;
            got += good ? int(n) : 0;
        }
    }
    close(fd);
    return good;
}

void BM_BareConnectOneRoundTrip(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator not ready");
    for (auto _ : state)
        if (!BareExchange(1)) return state.SkipWithError("exchange failed");
}
// Real time, because the time goes mostly into waiting on the socket, which CPU time would not
// count.
BENCHMARK(BM_BareConnectOneRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareConnectEightRoundTrips(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator not ready");
    for (auto _ : state)
        if (!BareExchange(8)) return state.SkipWithError("exchange failed");
}
BENCHMARK(BM_BareConnectEightRoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_S10FullRead(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator not ready");
    S10E3DC reader;
    for (auto _ : state)
        if (reader.ReadRegister(Storage, "40068") != 0) return state.SkipWithError("read failed");
}
BENCHMARK(BM_S10FullRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PhoenixRead(benchmark::State& state) {
    if (!Sim().ready()) return state.SkipWithError("simulator not ready");
    WallboxV.entsperrt = true;
    WallboxV.Strom1 = 1001;
    for (auto _ : state) {
        // A new controller object each iteration, so its construction is timed, unlike the single
        // reader reused in BM_S10FullRead.
        PHOENIX1 controller;
        if (controller.ReadRegister(Controller) != 0) return state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_PhoenixRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
