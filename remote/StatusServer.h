// The status page's HTTP server on libmicrohttpd: the page, its state and, when allowed, writes.
#pragma once
#include "ErrorThrottle.h"
#include "Fernzugriff.h"
#include "HttpRequest.h"
#include "LoginDelay.h"
#include "RemoteCommand.h"
#include "RemoteState.h"
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

// What a request may do on this page.
struct PageRules {
    std::string password;            // "" serves everyone
    bool steuerbar = false;          // writes allowed: Fernsteuerung=1 and a password
    std::vector<std::string> names;  // host names the user entered, lower case
};

// The answer to a request, and the command it carries when it was a valid write.
struct HttpAnswer {
    int status = 200;
    std::string type;  // Content-Type
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<RemoteCommand> command;
    bool wrongPassword = false;  // credentials were sent and were wrong
    bool passwordRight = false;
};

// libmicrohttpd serves many connections at once on its own thread; each address may hold
// kPerAddress of them, and a connection idle for kTimeoutS is closed, so slow clients cannot
// hold the page from others. GET and HEAD of "/" and "/api/state"; with writes allowed, POST of
// "/api/mode" and "/api/maxCurrent" from the page itself.
class StatusServer {
public:
    using CommandHandler = std::function<void(const RemoteCommand&)>;
    static constexpr unsigned kConnections = 256;
    static constexpr unsigned kPerAddress = 16;
    static constexpr unsigned kTimeoutS = 10;

    StatusServer() = default;
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;
    ~StatusServer() { Stop(); }

    // Listens on the settings' address (a numeric IPv4 or IPv6 address) and port. False, with
    // one Error.log line, when the port is in use or the address cannot be used. One Error.log
    // line, too, when it listens beyond this computer without a password.
    bool Start(const Fernzugriff& settings, CommandHandler onCommand,
               std::shared_ptr<ErrorThrottle> throttle);
    // Ends the server's thread and closes the port.
    void Stop();

    // The state the next answers show.
    void Publish(const RemoteState& state);

    // The answer to a request under these rules, with the wrong-password wait left aside.
    static HttpAnswer Answer(const HttpRequest& request, const PageRules& rules,
                             const RemoteState& state);
    // The answer with the wait: an address that gave a wrong password within its wait gets 429
    // and its password is not checked. Logs a wrong password (once an hour).
    HttpAnswer Respond(const HttpRequest& request, int64_t nowMs);

private:
    friend class StatusServerCallbacks;  // libmicrohttpd's callbacks, in the source

    MHD_Daemon* daemon = nullptr;
    PageRules rules;
    CommandHandler onCommand;
    std::shared_ptr<ErrorThrottle> throttle;
    LoginDelay delay;
    std::mutex lock;  // guards state
    RemoteState state;
};
