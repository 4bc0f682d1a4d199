// The checks of an HTTP request that need no server: credentials and the Host header.
#include "HttpRequest.h"
#include <algorithm>
#include <cctype>

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text) {
    // Only blanks and tabs count as space.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Compares without an early exit, so the time taken does not tell how much of a guess was right.
bool SameSecret(const std::string& a, const std::string& b) {
    unsigned char differ = a.size() != b.size();
    // The index wraps around b, so a longer a never reads past b's end; an empty b is read at
    // index 0 and a size mismatch already fails.
    for (size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ b[i % std::max<size_t>(b.size(), 1)];
    return differ == 0;
}

bool AllDigits(const std::string& text) {
    // An empty text is not a number, so "host:" with nothing after the colon is rejected.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The host of a Host header without its port, lower case; nothing when it is malformed.
std::optional<std::string> HostName(const std::string& header) {
    std::string host = Lower(Trimmed(header)), port;
    // A bracketed IPv6 address: "[::1]:8080" gives "::1", while "[::1]x" is malformed.
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return std::nullopt;
        const std::string rest = host.substr(close + 1);
        if (!rest.empty() && (rest[0] != ':' || !AllDigits(rest.substr(1)))) return std::nullopt;
        return host.substr(1, close - 1);
    }
    // "Example.COM.:80" is cut to "example.com." here and loses its final dot below.
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        if (!AllDigits(host.substr(colon + 1))) return std::nullopt;
        host.erase(colon);
    }
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty()) return std::nullopt;
    return host;
}

// An IPv4 address that came in on an IPv6 socket reads "::ffff:a.b.c.d".
std::string Unmapped(const std::string& address) {
    const std::string mapped = "::ffff:";
    // Needs a dot after the prefix, so a pure IPv6 address such as "::ffff:1" stays as it is.
    if (address.compare(0, mapped.size(), mapped) == 0 && address.find('.') != std::string::npos)
        return address.substr(mapped.size());
    return address;
}
}  // namespace

bool HttpRequest::PasswordMatches(const std::string& password) const {
    const std::string value = Trimmed(authorization);
    const size_t blank = value.find(' ');
    // The scheme name is matched without regard to case.
    if (blank == std::string::npos || Lower(value.substr(0, blank)) != "basic") return false;
    const std::optional<std::string> credentials = DecodeBase64(Trimmed(value.substr(blank)));
    if (!credentials) return false;
    const size_t colon = credentials->find(':');
    if (colon == std::string::npos) return false;
    // Only the part after the first colon is checked; the user name may be anything.
    return SameSecret(credentials->substr(colon + 1), password);
}

bool IsLoopbackAddress(const std::string& address) {
    const std::string a = Unmapped(Lower(Trimmed(address)));
    return a.compare(0, 4, "127.") == 0 || a == "::1";
}

bool HostAllowed(const std::string& header, const std::string& local,
                 const std::vector<std::string>& names) {
    // A request without a Host header is let through.
    if (header.empty()) return true;
    const std::optional<std::string> host = HostName(header);
    if (!host) return false;
    if (*host == "localhost" || IsLoopbackAddress(*host)) return true;
    // The address the request reached, lowered and unmapped like the host.
    if (!local.empty() && *host == Unmapped(Lower(local))) return true;
    return std::find(names.begin(), names.end(), *host) != names.end();
}

std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    // The extra blank flushes the last name: "a.box, B.Box." gives "a.box" and "b.box".
    for (const char c : text + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!name.empty() && name.back() == '.') name.pop_back();
            if (!name.empty()) names.push_back(Lower(name));
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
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
        // Only the low count bits matter, so older bits that shift out of the unsigned value do
        // not change the output.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // For "YWI=" the values 24, 22 and 8 give the bytes 97 and 98, that is "ab".
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}
