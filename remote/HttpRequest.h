// An HTTP request as the status page judges it, and the checks that need no server.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the page's server passes on of a request (libmicrohttpd has parsed it).
struct HttpRequest {
    std::string method;         // as sent, e.g. "GET"
    std::string path;           // without query string, e.g. "/api/state"
    std::string host;           // the Host header, "" when absent
    std::string authorization;  // the Authorization header, "" when absent
    std::string origin;         // the Origin header, "" when absent
    std::string fetchSite;      // the Sec-Fetch-Site header, "" when absent
    std::string contentType;    // the Content-Type header, "" when absent
    std::string body;           // at most kMaxBody bytes
    bool bodyTooLarge = false;
    std::string peer;   // the client's address, numeric
    std::string local;  // the address the connection came in on, numeric

    // The largest body a write may carry.
    static constexpr size_t kMaxBody = 1024;

    // True when the Authorization header is HTTP Basic with this password (any user name).
    bool PasswordMatches(const std::string& password) const;
};

// Whether a Host header names this server: "localhost", a loopback address, the address the
// connection came in on, or one of the names the user entered (any case, a trailing dot
// ignored); a port may follow. A page elsewhere that had a name of its own resolve to this
// computer (DNS rebinding) sends its own name and is refused. No Host at all (HTTP/1.0) passes:
// browsers always send one.
bool HostAllowed(const std::string& host, const std::string& local,
                 const std::vector<std::string>& names);

// The names of the "HttpNamen" setting: separated by blanks or commas, lower case.
std::vector<std::string> SplitNames(const std::string& text);

// Whether the address is this computer's own (127.0.0.0/8, ::1): the page open only there.
bool IsLoopbackAddress(const std::string& address);

// Standard Base64 (with or without padding); nothing when the text holds other characters.
std::optional<std::string> DecodeBase64(const std::string& text);
