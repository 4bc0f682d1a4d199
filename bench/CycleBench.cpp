// One measurement cycle against the simulated plant, and one with every device absent, beside
// the bare network exchanges such a cycle needs. Runs under Xvfb (the cycle updates the window).
#include "Globals.h"
#include "OrventoFrame.h"
#include "SimulatorProcess.h"
#include "TextFiles.h"
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {
const char kS10[] = "127.0.0.81";
const char kKeba[] = "127.0.0.82";

// A main window loaded from the given configuration, its own timer stopped.
std::unique_ptr<OrventoFrame> Window(const std::string& config) {
    char pattern[] = "/tmp/orvento-cycle-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return nullptr;
    RewriteWholeFile("Config.cfg", config);
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    frame->OnInit(false);  // the test plays the control thread
    return frame;
}

void RunCycles(benchmark::State& state, OrventoFrame& frame) {
    for (auto _ : state) frame.RunCycleHere();
}

void BM_CycleWithSimulator(benchmark::State& state) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "plant solar 8000", "--set", "plant house 500", "--set",
                          "keba car plugged"});
    if (!sim.ready()) return state.SkipWithError("simulator");
    auto frame = Window(SimulatedPlantConfig(kS10, kKeba));
    for (int i = 0; i < 40; ++i) {  // into the steady state: session open, current released
        frame->RunCycleHere();
    }
    RunCycles(state, *frame);
}

// Absent devices as on a real network: the storage system never completes a connection and
// the station never answers.
void BM_CycleAllAbsent(benchmark::State& state) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0", "--set",
                          "s10 fault blackhole", "--set", "keba fault silence"});
    if (!sim.ready()) return state.SkipWithError("simulator");
    auto frame = Window(SimulatedPlantConfig(kS10, kKeba));
    RunCycles(state, *frame);
}

// The bare exchanges of one cycle with the simulator: one TCP connection with the storage
// system's eight register reads, and six UDP request/answer pairs with the station (four
// reports, the release and the display text).
int Exchange(int fd, const unsigned char* frame, size_t size, unsigned char* answer) {
    if (send(fd, frame, size, MSG_NOSIGNAL) != ssize_t(size)) return -1;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) != 1) return -1;
    return int(recv(fd, answer, 512, 0));
}

void BM_BareRoundTrips(benchmark::State& state) {
    SimulatorProcess sim({"--s10", kS10, "--keba", kKeba, "--speed", "0"});
    if (!sim.ready()) return state.SkipWithError("simulator");
    sockaddr_in s10{}, keba{}, local{};
    s10.sin_family = keba.sin_family = local.sin_family = AF_INET;
    s10.sin_port = htons(502);
    keba.sin_port = local.sin_port = htons(7090);
    inet_aton(kS10, &s10.sin_addr);
    inet_aton(kKeba, &keba.sin_addr);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const int one = 1;
    setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local);
    connect(udp, reinterpret_cast<sockaddr*>(&keba), sizeof keba);
    unsigned char read[12] = {0, 1, 0, 0, 0, 6, 9, 3, 0x9C, 0x43, 0, 2};
    unsigned char answer[512];
    const char* udpRequests[6] = {"report 1", "report 2", "report 3", "report 100",
                                  "currtime 10724 1", "display 0 1 300 0  7400"};
    for (auto _ : state) {
        const int tcp = socket(AF_INET, SOCK_STREAM, 0);
        setsockopt(tcp, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(tcp, reinterpret_cast<sockaddr*>(&s10), sizeof s10) != 0)
            return state.SkipWithError("connect");
        for (int i = 0; i < 8; ++i) Exchange(tcp, read, sizeof read, answer);
        close(tcp);
        for (const char* request : udpRequests) {
            send(udp, request, strlen(request), 0);
            pollfd p{udp, POLLIN, 0};
            if (poll(&p, 1, 200) == 1) recv(udp, answer, sizeof answer, 0);
        }
    }
    close(udp);
}

BENCHMARK(BM_CycleWithSimulator)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BareRoundTrips)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CycleAllAbsent)->Unit(benchmark::kMillisecond)->MinTime(2);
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
