// The status page's HTTP server on libmicrohttpd.
#include "StatusServer.h"
#include "Clock.h"
#include "Globals.h"
#include "StateValues.h"
#include "StatusPage.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <microhttpd.h>
#include <netdb.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A plain-text answer with the given status, its body ending in a newline.
HttpAnswer Text(int status, const std::string& text) {
    HttpAnswer a;
    a.status = status;
    a.type = "text/plain; charset=utf-8";
    a.body = text + "\n";
    return a;
}

// Leaves the status at HttpAnswer's default.
HttpAnswer Document(const char* type, const std::string& body) {
    HttpAnswer a;
    a.type = type;
    a.body = body;
    return a;
}

// On the write paths of a controllable server, only POST is listed; everywhere else, GET and HEAD.
HttpAnswer NotAllowed(bool writes) {
    HttpAnswer a = Text(405, "405 Method Not Allowed");
    a.headers.emplace_back("Allow", writes ? "POST" : "GET, HEAD");
    return a;
}

// A write from the page itself: a browser names the page's origin, and a page elsewhere can
// neither send JSON without asking first (which this server never allows) nor fake its origin.
bool FromThePage(const HttpRequest& r) {
    if (r.origin.empty() || r.origin != "http://" + r.host) return false;
    // An absent Sec-Fetch-Site passes; a present one must say same-origin.
    if (!r.fetchSite.empty() && r.fetchSite != "same-origin") return false;
    // A prefix test, so "application/json; charset=utf-8" also passes.
    return r.contentType.compare(0, 16, "application/json") == 0;
}

// The command a write's JSON body asks for: {"mode":"direkt"} or {"maxCurrent":10000}.
std::optional<RemoteCommand> Command(const std::string& path, const std::string& body) {
    // With exceptions off, malformed JSON yields a discarded value, which is_object rejects, so
    // bad bodies end as 400.
    const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    if (path == "/api/mode") {
        const auto mode = j.find("mode");
        if (mode == j.end() || !mode->is_string()) return std::nullopt;
        return RemoteCommand::ParseMode(mode->get<std::string>());
    }
    // Any path other than "/api/mode" is read as a current; Answer calls Write only for the two
    // write paths.
    const auto current = j.find("maxCurrent");
    if (current == j.end() || !current->is_number_integer()) return std::nullopt;
    // The integer goes back through ParseCurrent so there is one set of range rules: 10000 passes,
    // -5 fails on its '-', and a huge number fails on its length. 1.5 has already failed above as
    // not an integer.
    return RemoteCommand::ParseCurrent(std::to_string(current->get<int64_t>()));
}

HttpAnswer Write(const HttpRequest& r) {
    // The origin is checked first, then the size, then the content.
    if (!FromThePage(r)) return Text(403, "403 Forbidden");
    if (r.bodyTooLarge) return Text(413, "413 Payload Too Large");
    std::optional<RemoteCommand> command = Command(r.path, r.body);
    if (!command) return Text(400, "400 Bad Request");
    command->quelle = "Statusseite " + r.peer;
    HttpAnswer a = Document("application/json", R"({"angenommen":true})");
    a.status = 202;  // the control applies it at its next run
    // Finish hands this command to onCommand.
    a.command = command;
    return a;
}

std::string Numeric(const sockaddr* address, socklen_t size) {
    char text[NI_MAXHOST] = "";
    // Gives an empty string for a null address or a failed conversion.
    if (!address || getnameinfo(address, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return text;
}

wxString AddressText(const wxString& adresse, int port) {
    // An IPv6 literal is bracketed: "::1" and 8080 give "[::1]:8080".
    return adresse.Find(':') == wxNOT_FOUND ? wxString::Format("%s:%d", adresse, port)
                                            : wxString::Format("[%s]:%d", adresse, port);
}

// The listening socket, made here so a port in use can be told apart from other failures.
int Listen(const wxString& adresse, int port, int& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric host and port only, so no name lookup happens; only the first result is used.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string host(adresse.utf8_str()), service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        // An address that does not parse is reported as EINVAL. Other failures keep errno, so
        // Start can single out EADDRINUSE.
        error = EINVAL;
        return -1;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 64) != 0) {
        error = errno;
        if (fd >= 0) close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}
}  // namespace

// libmicrohttpd's callbacks: gather a request (its body in pieces), answer it when whole.
class StatusServerCallbacks {
public:
    // Called several times per request. The first call only creates the HttpRequest, calls with
    // data append body pieces, and the last call (no data) answers. Beyond kMaxBody, bytes are
    // dropped and bodyTooLarge is set, so Write answers 413. Example: with room for 10 bytes and
    // 25 arriving, 10 are kept. Setting *uploadSize to 0 marks the piece as consumed.
    static MHD_Result Access(void* self, MHD_Connection* c, const char* url, const char* method,
                             const char*, const char* upload, size_t* uploadSize, void** context) {
        auto* request = static_cast<HttpRequest*>(*context);
        if (!request) {
            *context = request = new HttpRequest;
            request->method = method;
            request->path = url;
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            const size_t room = HttpRequest::kMaxBody - request->body.size();
            if (*uploadSize > room) request->bodyTooLarge = true;
            request->body.append(upload, std::min(*uploadSize, room));
            *uploadSize = 0;
            return MHD_YES;
        }
        return Finish(static_cast<StatusServer*>(self), c, *request);
    }

    // Frees the request gathered in *context when its connection's request ends, however it ended.
    static void Completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode) {
        delete static_cast<HttpRequest*>(*context);
        *context = nullptr;
    }

private:
    static std::string Header(MHD_Connection* c, const char* name) {
        const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
        return value ? value : "";
    }

    // The peer's address length follows its family. The local address, taken from the connection's
    // socket, is what HostAllowed compares the Host with.
    static void Addresses(MHD_Connection* c, HttpRequest& r) {
        const MHD_ConnectionInfo* peer = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (peer && peer->client_addr) {
            const socklen_t size = peer->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                                            : sizeof(sockaddr_in);
            r.peer = Numeric(peer->client_addr, size);
        }
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (fd && getsockname(fd->connect_fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
            r.local = Numeric(reinterpret_cast<sockaddr*>(&local), size);
    }

    // Runs on libmicrohttpd's thread, and so does onCommand, before the answer is queued.
    static MHD_Result Finish(StatusServer* server, MHD_Connection* c, HttpRequest& r) {
        r.host = Header(c, MHD_HTTP_HEADER_HOST);
        r.authorization = Header(c, MHD_HTTP_HEADER_AUTHORIZATION);
        r.origin = Header(c, "Origin");
        r.fetchSite = Header(c, "Sec-Fetch-Site");
        r.contentType = Header(c, MHD_HTTP_HEADER_CONTENT_TYPE);
        Addresses(c, r);
        const HttpAnswer a = server->Respond(r, Clock::MonoMs());
        if (a.command && server->onCommand) server->onCommand(*a.command);
        // MUST_COPY lets the answer's buffer go when this function returns.
        MHD_Response* response = MHD_create_response_from_buffer(
            a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, a.type.c_str());
        // Every answer, errors included, gets these three headers.
        MHD_add_response_header(response, "Cache-Control", "no-store");
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        MHD_add_response_header(response, "Content-Security-Policy",
                                "default-src 'none'; script-src 'unsafe-inline'; "
                                "style-src 'unsafe-inline'; connect-src 'self'; "
                                "frame-ancestors 'none'");
        for (const auto& [name, value] : a.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(a.status), response);
        // Drops only this function's hold on the response; the queued one stays with the
        // connection.
        MHD_destroy_response(response);
        return queued;
    }
};

HttpAnswer StatusServer::Answer(const HttpRequest& r, const PageRules& rules,
                                const RemoteState& state) {
    // The host is checked before the password, so a request with a foreign Host is never asked for
    // one.
    if (!HostAllowed(r.host, r.local, rules.names)) return Text(421, "421 Misdirected Request");
    if (!rules.password.empty() && !r.PasswordMatches(rules.password)) {
        HttpAnswer a = Text(401, "401 Unauthorized");
        a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"Pellumo\", charset=\"UTF-8\"");
        // Only a sent but wrong Authorization counts as a failure; a first visit without one does
        // not.
        a.wrongPassword = !r.authorization.empty();
        return a;
    }
    const bool read = r.method == "GET" || r.method == "HEAD";
    const bool write = r.path == "/api/mode" || r.path == "/api/maxCurrent";
    HttpAnswer a;
    // On a page without control, the write paths fall through: GET gives 404, and POST gives 405
    // with "GET, HEAD".
    if (write && rules.steuerbar) a = r.method == "POST" ? Write(r) : NotAllowed(true);
    else if (!read) a = NotAllowed(false);
    else if (r.path == "/") a = Document("text/html; charset=utf-8", StatusPageHtml(state, rules.steuerbar));
    else if (r.path == "/api/state") a = Document("application/json", StateJson(state));
    else a = Text(404, "404 Not Found");
    // Reached only past the password check, so with a password set it means the password matched,
    // and Respond clears the peer's delay.
    a.passwordRight = !rules.password.empty();
    return a;
}

HttpAnswer StatusServer::Respond(const HttpRequest& r, int64_t nowMs) {
    RemoteState shown;
    {
        // Copied under the lock so Publish on the control thread cannot change it mid-answer.
        std::lock_guard<std::mutex> guard(lock);
        shown = state;
    }
    // Only requests carrying credentials are delayed. Retry-After rounds up: a wait of 1500 ms
    // gives 2 s.
    const int64_t wait = r.authorization.empty() ? 0 : delay.Remaining(r.peer, nowMs);
    if (wait > 0 && HostAllowed(r.host, r.local, rules.names)) {
        HttpAnswer a = Text(429, "429 Too Many Requests");
        a.headers.emplace_back("Retry-After", std::to_string((wait + 999) / 1000));
        return a;
    }
    HttpAnswer a = Answer(r, rules, shown);
    if (a.wrongPassword) {
        delay.Wrong(r.peer, nowMs);
        if (throttle)
            throttle->Log("statusseite passwort",
                          "Statusseite: falsches Passwort von " + wxString::FromUTF8(r.peer.c_str()));
    } else if (a.passwordRight) {
        delay.Right(r.peer);
    }
    return a;
}

// Stop comes first, so a second Start replaces the running server.
bool StatusServer::Start(const Fernzugriff& s, CommandHandler handler,
                         std::shared_ptr<ErrorThrottle> t) {
    Stop();
    rules.password = std::string(s.HttpPasswort.utf8_str());
    // Control needs both the setting and a non-empty password.
    rules.steuerbar = s.Fernsteuerung == 1 && !rules.password.empty();
    rules.names = SplitNames(std::string(s.HttpNamen.utf8_str()));
    onCommand = std::move(handler);
    throttle = std::move(t);
    int error = 0;
    const int fd = Listen(s.HttpAdresse, s.HttpPort, error);
    const wxString where = AddressText(s.HttpAdresse, s.HttpPort);
    if (fd < 0) {
        clogg.LogEntryError("Statusseite: " + where +
                            (error == EADDRINUSE ? wxString(" belegt")
                                                 : " nicht nutzbar: " + wxString(strerror(error))));
        return false;
    }
    // The daemon takes the socket made by Listen.
    daemon = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr, &StatusServerCallbacks::Access, this,
        MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT, kConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, kTimeoutS,
        MHD_OPTION_NOTIFY_COMPLETED, &StatusServerCallbacks::Completed, this, MHD_OPTION_END);
    if (!daemon) {
        close(fd);
        clogg.LogEntryError("Statusseite: " + where + " nicht nutzbar");
        return false;
    }
    // Without a password on an address other than loopback, this only logs; the server still runs.
    if (!IsLoopbackAddress(std::string(s.HttpAdresse.utf8_str())) && rules.password.empty())
        clogg.LogEntryError("Statusseite: " + where + " im Heimnetz offen ohne Passwort");
    return true;
}

void StatusServer::Stop() {
    // Setting daemon to null afterwards makes a second Stop do nothing.
    if (daemon) MHD_stop_daemon(daemon);
    daemon = nullptr;
}

// The control thread's side of the copy that Respond takes under the same lock.
void StatusServer::Publish(const RemoteState& s) {
    std::lock_guard<std::mutex> guard(lock);
    state = s;
}
