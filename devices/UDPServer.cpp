// Datagram listener on a given port.
#include "UDPServer.h"
#include "Globals.h"
#include "TextFiles.h"
#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/intl.h>

UDPServer::~UDPServer() { closeSocket(); }

void UDPServer::init() {
    Status = 0;
    timeout = 4000;
}

void UDPServer::closeSocket() {
    if (socket_fd >= 0) close(socket_fd);
    socket_fd = -1;
}

int32_t UDPServer::startServer(int port) {
    closeSocket();  // a second start must not leak the first socket
    socket_fd = socket(AF_INET, SOCK_DGRAM, 0);
    // select() cannot watch a descriptor beyond FD_SETSIZE; such a socket is as good as none.
    if (socket_fd >= FD_SETSIZE) closeSocket();
    if (socket_fd < 0) {
        Status = -1;
        clogg.LogEntryError(_("UDP Server Socket fehler"));
        return -1;
    }
    fcntl(socket_fd, F_SETFL, fcntl(socket_fd, F_GETFL, 0) | O_NONBLOCK);
    FD_ZERO(&original_socket);
    FD_ZERO(&original_stdin);
    FD_ZERO(&readfds);
    FD_ZERO(&writefds);
    FD_SET(socket_fd, &original_socket);
    FD_SET(0, &original_stdin);
    numfd = socket_fd + 1;
    tv.tv_sec = 0;
    tv.tv_usec = timeout;

    server_address = sockaddr_in{};
    server_address.sin_family = AF_INET;
    server_address.sin_addr.s_addr = htonl(INADDR_ANY);
    server_address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(socket_fd, reinterpret_cast<sockaddr*>(&server_address), sizeof server_address) <
        0) {
        Status = -4;
        closeSocket();
        clogg.LogEntryError(_("UDP Server bind fehler"));
        return -4;
    }
    clogg.LogEntryError(_("UDP Server gestartet"));
    return 0;
}

int32_t UDPServer::recieve() {
    bytes_read = 0;
    if (socket_fd < 0) return 0;  // never started, or the start failed
    readfds = original_socket;
    writefds = original_stdin;
    // select() counts tv down on this system; each wait gets the full timeout again, bounded
    // to below one second so a wrong setting can never hold the window.
    tv.tv_sec = 0;
    tv.tv_usec = timeout < 0 ? 0 : (timeout > 999999 ? 999999 : timeout);
    if (select(numfd, &readfds, nullptr, nullptr, &tv) <= 0) return 0;
    if (!FD_ISSET(socket_fd, &readfds)) return 0;

    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t got = recvfrom(socket_fd, recieve_data, sizeof recieve_data - 1, 0,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    if (got < 0) return 0;
    recieve_data[got] = '\0';
    bytes_read = static_cast<int32_t>(got);
    client_address = sender;
    address_length = length;

    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&client_address), length, host, sizeof host,
                    nullptr, 0, NI_NUMERICHOST) != 0)
        host[0] = '\0';
    value = DatagramText(recieve_data, bytes_read);
    ClientIp = wxString::FromUTF8(host);
    return bytes_read;
}

wxString DatagramText(const char* data, int32_t length) {
    if (data == nullptr || length <= 0) return wxString();
    const std::string bytes(data, strnlen(data, static_cast<size_t>(length)));
    if (IsValidUtf8(bytes)) return wxString::FromUTF8(bytes.data(), bytes.size());
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}
