// The status page's HTTP server on POSIX sockets.
#include "StatusServer.h"
#include "Globals.h"
#include "HttpRequest.h"
#include "StateValues.h"
#include "StatusPage.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::string Response(const char* status, const char* type, const std::string& body,
                     const std::string& extraHeaders = "") {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
           "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; "
           "style-src 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'\r\n" +
           extraHeaders + "Connection: close\r\n\r\n" + body;
}

std::string PlainText(const char* status) {
    return Response(status, "text/plain; charset=utf-8", std::string(status) + "\n");
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SendAll(int client, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;  // the send timeout or a closed connection: the client is gone
        done += static_cast<size_t>(n);
    }
}

// Reads what the client still sends (a request body) for a moment before closing: closing with
// unread bytes would reset the connection and could take the answer with it.
void Drain(int client) {
    ::shutdown(client, SHUT_WR);
    char sink[4096];
    pollfd p{client, POLLIN, 0};
    for (int round = 0; round < 16 && ::poll(&p, 1, 100) > 0; ++round)
        if (::recv(client, sink, sizeof sink, 0) <= 0) break;
}

wxString AddressText(const wxString& adresse, int port) {
    return adresse.Find(':') == wxNOT_FOUND ? wxString::Format("%s:%d", adresse, port)
                                            : wxString::Format("[%s]:%d", adresse, port);
}
}  // namespace

std::string StatusServer::Answer(const std::string& received, const std::string& password,
                                 const RemoteState& state) {
    const size_t head = HttpRequest::HeadLength(received);
    if (head == 0 && received.size() >= HttpRequest::kMaxHead)
        return PlainText("431 Request Header Fields Too Large");
    const std::optional<HttpRequest> request = HttpRequest::Parse(received.substr(0, head));
    if (head == 0 || !request) return PlainText("400 Bad Request");
    if (!password.empty() && !request->PasswordMatches(password))
        return Response("401 Unauthorized", "text/plain; charset=utf-8", "401 Unauthorized\n",
                        "WWW-Authenticate: Basic realm=\"Pellumo\", charset=\"UTF-8\"\r\n");
    if (request->method != "GET")
        return Response("405 Method Not Allowed", "text/plain; charset=utf-8",
                        "405 Method Not Allowed\n", "Allow: GET\r\n");
    if (request->path == "/")
        return Response("200 OK", "text/html; charset=utf-8", StatusPageHtml(state));
    if (request->path == "/api/state")
        return Response("200 OK", "application/json", StateJson(state));
    return PlainText("404 Not Found");
}

bool StatusServer::Start(const wxString& adresse, int port, const wxString& passwort) {
    Stop();
    password = std::string(passwort.utf8_str());
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string host(adresse.utf8_str()), service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        clogg.LogEntryError("Statusseite: Adresse " + AddressText(adresse, port) + " ungültig");
        return false;
    }
    listener = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    if (listener >= 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool bound = listener >= 0 &&
                       ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listener, 8) == 0;
    const int error = errno;
    ::freeaddrinfo(found);
    if (!bound || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        clogg.LogEntryError("Statusseite: " + AddressText(adresse, port) +
                            (error == EADDRINUSE ? wxString(" belegt")
                                                 : " nicht nutzbar: " + wxString(strerror(error))));
        Stop();
        return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
}

void StatusServer::Stop() {
    if (thread.joinable()) {
        const char byte = 1;
        if (::write(wake[1], &byte, 1) < 0) {}  // the pipe is never full: one byte ends the thread
        thread.join();
    }
    for (int* fd : {&listener, &wake[0], &wake[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void StatusServer::Publish(const RemoteState& s) {
    std::lock_guard<std::mutex> guard(lock);
    state = s;
}

void StatusServer::Run() {
    for (;;) {
        pollfd p[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

bool StatusServer::ReadHead(int client, std::string& received) {
    const int64_t deadline = NowMs() + kRequestMs;
    char buffer[2048];
    while (HttpRequest::HeadLength(received) == 0 && received.size() < HttpRequest::kMaxHead) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) return false;
        pollfd p[2] = {{client, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(left)) <= 0 || p[1].revents) return false;
        const size_t room = std::min(sizeof buffer, HttpRequest::kMaxHead - received.size());
        const ssize_t n = ::recv(client, buffer, room, 0);
        if (n <= 0) return false;
        received.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void StatusServer::Serve(int client) {
    // A client that stops reading cannot hold the thread either.
    const timeval sendLimit{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    std::string received;
    if (!ReadHead(client, received)) return;
    RemoteState shown;
    {
        std::lock_guard<std::mutex> guard(lock);
        shown = state;
    }
    SendAll(client, Answer(received, password, shown));
    Drain(client);
}
