// Device simulator: plays the storage system, the charge controller and the charging station
// on loopback addresses, over a plausible plant, with faults on demand.
#include "SimDevice.h"
#include "SimLoop.h"
#include "SimNet.h"
#include "SimPlant.h"
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace {
// These codes are also returned by ParseOptions, Simulator::AddDevice and main.
enum ExitCode { ExitOk = 0, ExitUsage = 2, ExitBind = 3 };

// Devices keep command-line order; settings hold control commands replayed once every device has
// started.
struct Options {
    std::vector<std::pair<std::string, std::string>> devices;  // kind, address
    std::vector<std::string> settings;                         // control commands for the start
    bool exitOnEof = false;
};

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: orvento_sim [--<device> <127.x.y.z>]... [--speed F] [--time HH:MM]\n"
                 "                   [--car-delay S] [--car-ramp A/s]\n"
                 "                   [--set \"<control command>\"]... [--exit-on-eof]\n"
                 "devices:\n");
    // One line per registered kind, its name padded to nine columns before the help text.
    for (const auto& kind : SimDeviceKinds())
        std::fprintf(out, "  --%-9s %s\n", kind.first.c_str(), kind.second.help.c_str());
    std::fprintf(out, "Control commands are read from standard input, one per line; see "
                      "tools/README.md.\n");
}

// Splits on whitespace; a blank line yields no words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Returns ExitOk, or ExitUsage after printing why.
int ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Exits at once with 0, whatever other options came before.
        if (option == "--help") {
            Usage(stdout);
            std::exit(ExitOk);
        }
        if (option == "--exit-on-eof") {
            options.exitOnEof = true;
            continue;
        }
        // Every other option needs the "--" prefix and a following value, so a trailing option or
        // a bare word is a usage error.
        if (i + 1 >= argc || option.rfind("--", 0) != 0) {
            std::fprintf(stderr, "orvento_sim: unknown option or missing value: %s\n", argv[i]);
            Usage(stderr);
            return ExitUsage;
        }
        const std::string name = option.substr(2), value = argv[++i];
        // Device kinds are matched before the fixed names; a kind may appear several times, each
        // time adding a device. The fixed options become ordinary control commands, so they are
        // checked by the same code as commands from standard input.
        if (SimDeviceKinds().count(name)) options.devices.emplace_back(name, value);
        else if (name == "speed") options.settings.push_back("plant speed " + value);
        else if (name == "time") options.settings.push_back("plant time " + value);
        else if (name == "car-delay") options.settings.push_back("car delay " + value);
        else if (name == "car-ramp") options.settings.push_back("car ramp " + value);
        else if (name == "set") options.settings.push_back(value);
        else {
            std::fprintf(stderr, "orvento_sim: unknown option %s\n", option.c_str());
            Usage(stderr);
            return ExitUsage;
        }
    }
    return ExitOk;
}

// The devices by name, the plant and the control commands that reach them.
class Simulator {
public:
    // loop and plant are declared before context, so both exist when context takes references to
    // them. Each tick advances the plant by the seconds passed.
    Simulator() : context{loop, plant} {
        loop.OnTick([this](double seconds) { plant.Advance(seconds); });
    }

    // Returns ExitUsage for a bad address and ExitBind when the device cannot start; only started
    // devices are kept. The kind must be registered, since at() throws otherwise, which
    // ParseOptions ensures.
    int AddDevice(const std::string& kind, const std::string& addressText) {
        in_addr address{};
        std::string error;
        if (!ParseLoopback(addressText, address, error)) {
            std::fprintf(stderr, "orvento_sim: --%s: %s\n", kind.c_str(), error.c_str());
            return ExitUsage;
        }
        auto device = SimDeviceKinds().at(kind).make(context, address);
        if (!device->Start(error)) {
            std::fprintf(stderr, "orvento_sim: %s: %s\n", kind.c_str(), error.c_str());
            return ExitBind;
        }
        std::fprintf(stderr, "orvento_sim: %s on %s\n", kind.c_str(), addressText.c_str());
        devices.emplace_back(kind, std::move(device));
        return ExitOk;
    }

    std::string Command(const std::string& line) {
        const std::vector<std::string> words = Words(line);
        if (words.empty()) return "error empty command";
        // Every device is settled before any command is handled, ping and quit included.
        for (auto& device : devices) device.second->Settle();
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        if (words[0] == "ping") return "ok";
        if (words[0] == "quit") {
            loop.Stop(ExitOk);
            return "ok";
        }
        // Only the three-word form is a step; every other plant command goes to the plant.
        if (words.size() == 3 && words[0] == "plant" && words[1] == "step") return Step(words[2]);
        if (words[0] == "plant") return plant.Control(rest);
        if (words[0] == "car") return EveryCar(words);
        std::string reply;
        // Every device of that kind gets the command and the last reply wins; an empty reply reads
        // as no such device.
        for (auto& device : devices)
            if (device.first == words[0]) reply = device.second->Control(rest);
        return reply.empty() ? "error no device " + words[0] + " in this simulator" : reply;
    }

    void WatchControl(bool exitOnEof) {
        // Non-blocking, so a read in ReadControl never stalls the loop.
        MakeNonBlocking(STDIN_FILENO);
        loop.Watch(STDIN_FILENO, POLLIN, [this, exitOnEof](short) { ReadControl(exitOnEof); });
    }

    SimLoop loop;
    SimPlant plant;

private:
    void ReadControl(bool exitOnEof) {
        char chunk[1024];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        // A failed read such as EAGAIN is ignored; the next readiness retries.
        if (got < 0) return;
        if (got == 0) {
            loop.Unwatch(STDIN_FILENO);
            if (exitOnEof) loop.Stop(ExitOk);
            return;
        }
        pending.append(chunk, size_t(got));
        // Only complete lines are run, one reply line each; a partial line waits in pending for
        // its newline.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::printf("%s\n", Command(line).c_str());
        }
        // Checked after the complete lines are taken, so only an unterminated rest over 4096 bytes
        // is dropped.
        if (pending.size() > 4096) pending.clear();  // a runaway line is dropped
        std::fflush(stdout);
    }

    // "plant step S": S seconds of plant time pass at once for the plant and every device, in
    // tenths of a second, whatever the speed (also while it is 0): tests step the cars' delays
    // and ramps without waiting.
    std::string Step(const std::string& text) {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        // The whole text must be a number: "2.5" passes, "2s" and NaN fail.
        if (text.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 3600))
            return "error plant step: 0 ... 3600 s";
        const double speed = plant.speed;
        // With speed 1, each tick moves the plant by exactly its seconds; the real speed is
        // restored afterwards.
        plant.speed = 1;
        double left = seconds;
        do {  // at least once: a step of 0 s still lets every device see what changed
            const double now = std::min(left, 0.1);
            loop.TickNow(now);
            left -= now;
        } while (left > 1e-9);
        plant.speed = speed;
        return "ok";
    }

    // "car delay S", "car ramp A/s": the same car behind every station of the simulator.
    std::string EveryCar(const std::vector<std::string>& words) {
        std::string reply = "error no station with a car in this simulator";
        for (auto& device : devices) {
            // The full words, "car" included, go to each station; the first reply not starting
            // with "ok" ends the loop and is returned.
            if (device.first != "keba" && device.first != "phoenix") continue;
            reply = device.second->Control(words);
            if (reply.rfind("ok", 0) != 0) return reply;
        }
        return reply;
    }

    SimContext context;
    std::vector<std::pair<std::string, std::unique_ptr<SimDevice>>> devices;
    std::string pending;
};
}  // namespace

int main(int argc, char** argv) {
    // A write to a closed socket then fails with an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    if (const int code = ParseOptions(argc, argv, options)) return code;
    if (options.devices.empty()) {
        std::fprintf(stderr, "orvento_sim: no device given\n");
        Usage(stderr);
        return ExitUsage;
    }
    Simulator simulator;
    // Stops at the first device that fails; the devices already started go with the simulator.
    for (const auto& device : options.devices)
        if (const int code = simulator.AddDevice(device.first, device.second)) return code;
    // Settings run in order after all devices exist, so --set can address any of them; any reply
    // other than ok aborts.
    for (const std::string& setting : options.settings) {
        const std::string reply = simulator.Command(setting);
        if (reply.rfind("ok", 0) != 0) {
            std::fprintf(stderr, "orvento_sim: --set \"%s\": %s\n", setting.c_str(), reply.c_str());
            return ExitUsage;
        }
    }
    // Standard input is watched only after the settings, and "ready" tells a driver that every
    // device is bound.
    simulator.WatchControl(options.exitOnEof);
    std::printf("ready\n");
    std::fflush(stdout);
    // Returns the code passed to loop.Stop.
    return simulator.loop.Run();
}
