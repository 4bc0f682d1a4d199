// libFuzzer target for the status page's request reader and its answers.
#include "HttpRequest.h"
#include "StatusServer.h"
#include <cstdlib>
#include <string>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string received(reinterpret_cast<const char*>(data), size);
    const size_t head = HttpRequest::HeadLength(received);
    Check(head <= received.size());
    if (const auto request = HttpRequest::Parse(received.substr(0, head))) {
        Check(!request->path.empty() && request->path[0] == '/');
        Check(request->path.find_first_of("?#") == std::string::npos);
        request->PasswordMatches("geheim");
    }
    // With and without a password: every answer is a complete HTTP/1.1 response, and nothing
    // but an authenticated GET of a known path ever gets 200.
    for (const char* password : {"", "geheim"}) {
        const std::string answer = StatusServer::Answer(received, password, RemoteState());
        Check(answer.compare(0, 9, "HTTP/1.1 ") == 0);
        Check(answer.find("\r\n\r\n") != std::string::npos);
        if (answer.compare(9, 3, "200") == 0) {
            const auto request = HttpRequest::Parse(received.substr(0, head));
            Check(request && request->method == "GET");
            Check(request->path == "/" || request->path == "/api/state");
            Check(!*password || request->PasswordMatches(password));
        }
    }
    DecodeBase64(received);
    return 0;
}
