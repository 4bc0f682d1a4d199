// Socket helpers of the device simulator.
#include "SimNet.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

bool ParseLoopback(const std::string& text, in_addr& address, std::string& error) {
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        error = "not an IPv4 address: " + text;
        return false;
    }
    if ((ntohl(address.s_addr) >> 24) != 127) {
        error = "refusing " + text + ": the simulator serves only loopback addresses 127.0.0.0/8";
        return false;
    }
    return true;
}

// Reads the current flags first so that O_NONBLOCK is added to them rather than replacing them;
// false if either fcntl call fails.
bool MakeNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// SOCK_CLOEXEC keeps the socket out of exec'd children, and SO_REUSEADDR is set before bind so
// that a restarted simulator can take the port again. The error text is built before close(fd), so
// errno still names the failing bind or fcntl.
static int BoundSocket(int type, const in_addr& address, uint16_t port, std::string& error) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr = address;
    where.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || !MakeNonBlocking(fd)) {
        error = "cannot bind " + AddressText(address) + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        if (errno == EACCES)
            error += " (ports below 1024 need root or CAP_NET_BIND_SERVICE, see tools/README.md)";
        close(fd);
        return -1;
    }
    return fd;
}

int ListenTcp(const in_addr& address, uint16_t port, int backlog, std::string& error) {
    const int fd = BoundSocket(SOCK_STREAM, address, port, error);
    if (fd < 0) return -1;
    // listen only after a successful bind; the socket is already non-blocking at this point.
    if (listen(fd, backlog) != 0) {
        error = std::string("listen: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int BindUdp(const in_addr& address, uint16_t port, std::string& error) {
    return BoundSocket(SOCK_DGRAM, address, port, error);
}

std::string AddressText(const in_addr& address) {
    // Starts out empty, so a failed inet_ntop yields "" rather than garbage.
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Each byte becomes two digits, high nibble first: 0x0A gives "0A" and 0xFF gives "FF".
std::string HexBytes(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}
