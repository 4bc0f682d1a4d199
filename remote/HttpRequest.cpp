// Reading the head of an HTTP request.
#include "HttpRequest.h"
#include <algorithm>
#include <cctype>
#include <vector>

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The lines of the head without their line ends; the blank last line is dropped.
std::vector<std::string> Lines(const std::string& head) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < head.size()) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool ParseRequestLine(const std::string& line, HttpRequest& request) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (first == 0 || second == std::string::npos) return false;
    request.method = line.substr(0, first);
    const std::string target = line.substr(first + 1, second - first - 1);
    if (line.compare(second + 1, 5, "HTTP/") != 0) return false;
    if (target.empty() || target[0] != '/') return false;
    request.path = target.substr(0, target.find_first_of("?#"));
    return std::all_of(request.method.begin(), request.method.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

// Compares without an early exit, so the time taken does not tell how much of a guess was right.
bool SameSecret(const std::string& a, const std::string& b) {
    unsigned char differ = a.size() != b.size();
    for (size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ b[i % std::max<size_t>(b.size(), 1)];
    return differ == 0;
}
}  // namespace

size_t HttpRequest::HeadLength(const std::string& received) {
    for (size_t at = received.find('\n'); at != std::string::npos;
         at = received.find('\n', at + 1)) {
        if (at + 1 < received.size() && received[at + 1] == '\n') return at + 2;
        if (at + 2 < received.size() && received[at + 1] == '\r' && received[at + 2] == '\n')
            return at + 3;
    }
    return 0;
}

std::optional<HttpRequest> HttpRequest::Parse(const std::string& head) {
    const std::vector<std::string> lines = Lines(head);
    HttpRequest request;
    if (lines.empty() || !ParseRequestLine(lines[0], request)) return std::nullopt;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        if (Lower(lines[i].substr(0, colon)) == "authorization")
            request.authorization = Trimmed(lines[i].substr(colon + 1));
    }
    return request;
}

bool HttpRequest::PasswordMatches(const std::string& password) const {
    const size_t blank = authorization.find(' ');
    if (blank == std::string::npos || Lower(authorization.substr(0, blank)) != "basic")
        return false;
    const std::optional<std::string> credentials = DecodeBase64(Trimmed(authorization.substr(blank)));
    if (!credentials) return false;
    const size_t colon = credentials->find(':');
    if (colon == std::string::npos) return false;
    return SameSecret(credentials->substr(colon + 1), password);
}

std::optional<std::string> DecodeBase64(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '=' && text.size() - end < 2) --end;
    for (size_t i = 0; i < end; ++i) {
        const size_t value = alphabet.find(text[i]);
        if (value == std::string::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}
