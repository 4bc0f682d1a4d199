// Holds an MQTT link until it is killed, so a test can kill -9 a process that holds one:
//   orvento_remote_holder <broker port>
// It prints "verbunden" once connected and ends by itself after 100 s.
#include "RemoteAccess.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Fernzugriff settings;
    settings.MqttServer = "127.0.0.1";
    settings.MqttPort = std::atoi(argv[1]);
    RemoteAccess access;
    access.Apply(settings);
    RemoteState state;
    state.updated = 1;
    access.Publish(state);
    // Says so once the broker has the link, then holds it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!access.MqttConnected() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf(access.MqttConnected() ? "verbunden\n" : "nicht verbunden\n");
    std::fflush(stdout);
    std::this_thread::sleep_until(end);
    return 0;
}
