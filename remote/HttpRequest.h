// The head of an HTTP request as the status page reads it: method, path, credentials.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

struct HttpRequest {
    std::string method;         // as sent, e.g. "GET"
    std::string path;           // without query string, e.g. "/api/state"
    std::string authorization;  // value of the Authorization header, "" when absent

    // The largest head the server reads; a longer one is refused (431), so a client cannot make
    // it buffer without bound.
    static constexpr size_t kMaxHead = 8192;

    // Length of the head in the bytes received so far, up to and including the blank line that
    // ends it (CR LF or LF alone); 0 while it has not ended.
    static size_t HeadLength(const std::string& received);

    // The request line and headers; nothing when the request line is malformed (no method, no
    // target starting with '/', no "HTTP/" version) or a header line has no colon.
    static std::optional<HttpRequest> Parse(const std::string& head);

    // True when the Authorization header is HTTP Basic with this password (any user name).
    bool PasswordMatches(const std::string& password) const;
};

// Standard Base64 (with or without padding); nothing when the text holds other characters.
std::optional<std::string> DecodeBase64(const std::string& text);
