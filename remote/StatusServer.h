// The status page's HTTP server: GET / and GET /api/state on its own thread.
#pragma once
#include "RemoteState.h"
#include <mutex>
#include <string>
#include <thread>
#include <wx/string.h>

// Serves one connection at a time; each is bounded in size (HttpRequest::kMaxHead) and time
// (kRequestMs), so a slow or hostile client delays the next one by at most that long and never
// holds the server. Only reads the state it was given: the page offers no control.
class StatusServer {
public:
    // The longest a client may take to send its request head.
    static constexpr int kRequestMs = 3000;

    StatusServer() = default;
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;
    ~StatusServer() { Stop(); }

    // Listens on the address (a numeric IPv4 or IPv6 address) and port and starts the thread.
    // False, with one Error.log line, when the port is in use or the address cannot be used.
    // An empty password serves everyone; otherwise HTTP Basic with that password on every path.
    bool Start(const wxString& adresse, int port, const wxString& passwort);
    // Ends the thread (a connection being served is dropped) and closes the port.
    void Stop();

    // The state the next answers show.
    void Publish(const RemoteState& state);

    // The whole answer (status line, headers, body) to the bytes received from a client.
    static std::string Answer(const std::string& received, const std::string& password,
                              const RemoteState& state);

private:
    void Run();
    void Serve(int client);
    bool ReadHead(int client, std::string& received);

    int listener = -1;
    int wake[2] = {-1, -1};  // a byte written here ends the thread
    std::thread thread;
    std::mutex lock;  // guards state
    RemoteState state;
    std::string password;
};
