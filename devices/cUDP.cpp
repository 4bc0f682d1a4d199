// UDP transport: datagram out with SEND, answer back with RECEIVE within one answer window.
#include "cUDP.h"
#include "Globals.h"
#include "MODBUS.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/intl.h>

namespace {
constexpr int kSendWaitMicros = 30000;  // readiness of a fresh datagram socket
constexpr int kBufferSize = 1024;     // 1023 characters and the terminator
constexpr int kMaxForeignDatagrams = 256;  // strangers read and dropped within one window

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The station speaks 7-bit ASCII: every character above 127 goes out as an underscore.
std::string AsciiText(const wxString& message) {
    std::string bytes;
    for (wxString::const_iterator it = message.begin(); it != message.end(); ++it) {
        if (bytes.size() >= kBufferSize - 1) break;
        const wxUniChar c = *it;
        bytes.push_back(c.GetValue() > 127 ? '_' : static_cast<char>(c.GetValue()));
    }
    return bytes;
}

// Strict dotted decimal, as for the Modbus devices: "192.168.002.010" is 192.168.2.10 for
// every device (inet_aton would read the leading zeros as octal).
bool ParseAddress(const wxString& ip, in_addr& address) {
    uint32_t networkOrder = 0;
    if (!DottedDecimalAddress(ip, networkOrder)) return false;
    address.s_addr = networkOrder;
    return true;
}

sockaddr_in Endpoint(in_addr address, int port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr = address;
    endpoint.sin_port = htons(static_cast<uint16_t>(port));
    return endpoint;
}
}  // namespace

cUDP::~cUDP() { CloseListener(); }

void cUDP::CloseListener() {
    if (listener >= 0) close(listener);
    listener = -1;
}

void cUDP::Report(const wxString& text) {
    lastError = text;
    if (!quiet) clogg.LogEntryError(text);
}

void cUDP::Listen(wxString ip, int port) {
    CloseListener();
    prepared = true;
    listenFault.clear();
    listenFaultLog.clear();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        listenFault = "-1";
        listenFaultLog = _("UDP Recieve Socketfehler");
        return;
    }
    SetNonBlocking(fd);
    in_addr address{};
    if (!ParseAddress(ip, address)) {
        close(fd);
        listenFault = "-2";
        listenFaultLog = _("UDP Recieve IP Fehler");
        return;
    }
    stationAddress = address.s_addr;
    // The station answers to port 7090 whatever port asked; a simulated station on another
    // address of this machine holds that port as well, so the port is shared.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    const sockaddr_in local = Endpoint(any, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        listenFault = "-4";
        listenFaultLog = _("UDP Recieve bind Fehler");
        return;
    }
    listener = fd;
}

int32_t cUDP::SEND(wxString message, wxString ip, int port) {
    // With a listener open the request leaves from it, i.e. from the station's port, as the
    // station's answers do; otherwise from a socket of its own with a port the system picks.
    const bool own = listener < 0;
    const int fd = own ? socket(AF_INET, SOCK_DGRAM, 0) : listener;
    if (fd < 0) {
        Report(_("UDP Send Socketfehler"));
        return -1;
    }
    auto fail = [&](const wxString& text, int32_t code) {
        Report(text);
        if (own) close(fd);
        return code;
    };
    if (own) SetNonBlocking(fd);
    const std::string bytes = AsciiText(message);
    in_addr address{};
    if (!ParseAddress(ip, address)) return fail(_("UDP Send IP Fehler"), -2);
    const sockaddr_in destination = Endpoint(address, port);
    fd_set readSet, writeSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_SET(fd, &readSet);
    FD_SET(fd, &writeSet);
    timeval wait{0, kSendWaitMicros};
    // Only a failed wait stops the send; a wait that times out does not.
    if (select(fd + 1, &readSet, &writeSet, nullptr, &wait) < 0)
        return fail(_("UDP Send Nicht bereit"), -3);
    if (sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
               sizeof destination) < 0)
        return fail(_("UDP Send Sendefehler"), -5);
    if (own) close(fd);
    return 0;
}

wxString cUDP::RECEIVE(wxString ip, int port) {
    return RECEIVE(ip, port, [](const wxString&) { return true; }, AnswerWindowMs);
}

wxString cUDP::RECEIVE(wxString ip, int port, const Acceptor& accept, int windowMs) {
    const bool oneShot = !prepared;  // bound here, so closed here as well
    if (oneShot) Listen(ip, port);
    wxString answer = listenFault;
    if (!listenFault.empty()) Report(listenFaultLog);
    else answer = AwaitAnswer(accept, windowMs);
    if (oneShot) {
        CloseListener();
        prepared = false;
    }
    return answer;
}

void cUDP::Discard() {
    char buffer[kBufferSize];
    for (int round = 0; listener >= 0 && round < kMaxForeignDatagrams; ++round)
        if (recv(listener, buffer, sizeof buffer, 0) < 0) return;
}

// Waits up to windowMs in all for an acceptable datagram from the station's address. Anything
// else that arrives on the port is read and dropped, so a stranger can neither fake a report
// nor hold the window open beyond its bound, and a late answer or a status push of the station
// is not taken for the answer.
wxString cUDP::AwaitAnswer(const Acceptor& accept, int windowMs) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point end = Steady::now() + std::chrono::milliseconds(windowMs);
    bool stationSpoke = false;
    for (int dropped = 0; dropped <= kMaxForeignDatagrams;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Steady::now());
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(listener, &readSet);
        timeval wait{0, left.count() > 0 ? static_cast<suseconds_t>(left.count()) : 0};
        const int ready = select(listener + 1, &readSet, nullptr, nullptr, &wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            Report(_("UDP Recieve select Fehler"));
            return "-6";
        }
        if (ready == 0) break;
        char buffer[kBufferSize];
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t got = recvfrom(listener, buffer, kBufferSize - 1, 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (got < 0 || sender.sin_family != AF_INET || sender.sin_addr.s_addr != stationAddress) {
            ++dropped;
            continue;
        }
        buffer[got] = '\0';
        // Every byte becomes the character of the same code; an embedded NUL ends the text.
        const wxString text(buffer, wxConvISO8859_1);
        if (accept(text)) return text;
        stationSpoke = true;
        ++dropped;
    }
    if (stationSpoke) {
        Report(_("UDP Recieve keine passende Antwort"));
        return "-7";
    }
    Report(_("UDP Recieve nichts Empfangen"));
    return "-8";
}
