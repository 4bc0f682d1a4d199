// libFuzzer target for the status page's answers, the Host check and the credentials.
#include "HttpRequest.h"
#include "StateValues.h"
#include "StatusServer.h"
#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

// The input's lines fill the request's fields in order; the rest is the body.
HttpRequest Request(const std::string& input) {
    HttpRequest r;
    std::string* fields[] = {&r.method, &r.path, &r.host, &r.authorization, &r.origin,
                             &r.fetchSite, &r.contentType, &r.local, &r.peer};
    size_t start = 0;
    for (std::string* field : fields) {
        const size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            *field = input.substr(start);
            return r;
        }
        *field = input.substr(start, end - start);
        start = end + 1;
    }
    r.body = input.substr(start, HttpRequest::kMaxBody);
    r.bodyTooLarge = input.size() - start > HttpRequest::kMaxBody;
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const HttpRequest r = Request(input);
    const PageRules rules[] = {{"", false, {}}, {"geheim", false, {}}, {"geheim", true, {"pellumo"}}};
    for (const PageRules& rule : rules) {
        const HttpAnswer a = StatusServer::Answer(r, rule, RemoteState());
        Check(a.status >= 200 && a.status < 600 && !a.type.empty());
        if (a.status >= 300) Check(!a.command);
        // Only a request that names this server, with the password, is ever served.
        if (a.status == 200 || a.status == 202) {
            Check(HostAllowed(r.host, r.local, rule.names));
            Check(rule.password.empty() || r.PasswordMatches(rule.password));
        }
        if (a.status == 200) Check(r.method == "GET" || r.method == "HEAD");
        // A write only where allowed, from the page's own origin, carrying a valid command.
        if (a.command) {
            Check(a.status == 202 && rule.steuerbar && r.method == "POST");
            Check(r.origin == "http://" + r.host);
            Check(a.command->quelle == "Statusseite " + r.peer);
            if (a.command->kind == RemoteCommand::Kind::Ladestrom)
                Check(a.command->strom > 0 && a.command->strom <= 100000);
        }
        Check(a.wrongPassword == (a.status == 401 && !r.authorization.empty()));
    }
    for (const std::string& name : SplitNames(input)) Check(!name.empty());
    // A counter's payload counts only as a plain whole number.
    if (CounterValue(input))
        Check(!input.empty() && input.find_first_not_of("0123456789") == std::string::npos);
    DecodeBase64(input);
    IsLoopbackAddress(input);
    return 0;
}
