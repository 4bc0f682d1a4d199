// Minimal Modbus TCP master for the Phoenix Contact charge controller, and the socket steps it
// shares with the S10 reader.
#include "MODBUS.h"
#include "Globals.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/intl.h>

namespace {
// Unit identifier written into byte 6 of every request frame.
constexpr uint8_t ControllerUnit = 180;
// Kept apart from -1 (no usable socket, Connect gives up at once) so that only a failed connection
// is tried again.
constexpr int32_t NotConnected = -2;  // one failed attempt, internal to Connect

// Splits microseconds for select: 1500000 gives 1 s and 500000 µs.
timeval Micros(long long micros) {
    timeval tv;
    tv.tv_sec = micros / 1000000;
    tv.tv_usec = micros % 1000000;
    return tv;
}
}  // namespace

bool DottedDecimalAddress(const wxString& text, uint32_t& networkOrder) {
    const std::string s = wxString(text).Trim(true).Trim(false).ToStdString(wxConvUTF8);
    uint32_t address = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= s.size() || s[at++] != '.')) return false;
        int digits = 0, value = 0;
        // Reading up to a fourth digit lets digits > 3 reject "1234"; leading zeros pass, so "010"
        // is 10.
        while (at < s.size() && s[at] >= '0' && s[at] <= '9' && digits < 4) {
            value = value * 10 + (s[at++] - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        address = address << 8 | uint32_t(value);
    }
    if (at != s.size()) return false;
    networkOrder = htonl(address);
    return true;
}

// FD_SET with a descriptor at or above FD_SETSIZE is undefined, so such a socket is not used with
// select.
bool ModbusSocket::Selectable(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

bool ModbusSocket::ConnectWithin(int fd, uint32_t address, int waitMs, fd_set& rset,
                                 fd_set& wset) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(Port);
    target.sin_addr.s_addr = address;
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return true;
    if (errno != EINPROGRESS) return false;
    FD_ZERO(&rset);
    FD_SET(fd, &rset);
    wset = rset;
    timeval wait = Micros(waitMs * 1000LL);
    // A timeout (0) and a select error (-1) both count as a failed connection.
    if (select(fd + 1, &rset, &wset, nullptr, &wait) <= 0) return false;
    // A refused connection also makes the socket ready; only its pending error tells.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

int ModbusSocket::ReceiveFrame(int fd, unsigned char* buf, int capacity, int waitMs,
                               fd_set& rset, bool& peerClosed) {
    using Steady = std::chrono::steady_clock;
    const auto end = Steady::now() + std::chrono::milliseconds(waitMs);
    peerClosed = false;
    int got = 0;
    while (got < capacity) {
        // The MBAP length in bytes 4 and 5 counts the bytes after byte 5, so a length of 5 makes
        // the frame complete at 11 bytes and reading stops there.
        if (got >= 6 && got >= 6 + (buf[4] << 8 | buf[5])) break;  // complete by its MBAP length
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Steady::now());
        // One deadline covers the whole frame, not each recv.
        if (left.count() <= 0) break;
        FD_ZERO(&rset);
        FD_SET(fd, &rset);
        timeval wait = Micros(left.count());
        const int ready = select(fd + 1, &rset, nullptr, nullptr, &wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = recv(fd, buf + got, size_t(capacity - got), 0);
        if (n < 0 && errno == EINTR) continue;
        // recv returning 0 is an orderly close by the peer; a real error is reported the same way.
        if (n <= 0) {
            peerClosed = true;
            break;
        }
        got += int(n);
    }
    return got;
}

MODBUS::MODBUS() {
    FD_ZERO(&rset);
    FD_ZERO(&wset);
    std::memset(ibuf, 0, sizeof ibuf);
}

MODBUS::~MODBUS() { Close(); }

int32_t MODBUS::Close() {
    if (Socket >= 0) close(Socket);
    Socket = -1;
    return 0;
}

int32_t MODBUS::TryConnect(uint32_t address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (!ModbusSocket::Selectable(fd)) {
        if (fd >= 0) close(fd);
        Report(_("Modbus Connect Socketfehler"));
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking only so that connect can be bounded by select; blocking mode is restored once
    // connected.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    using Steady = std::chrono::steady_clock;
    const Steady::time_point start = Steady::now();
    const bool connected =
        ModbusSocket::ConnectWithin(fd, address, std::max(connectBudgetMs, 0), rset, wset);
    // The time used comes off the shared budget, so the second attempt gets only what the first
    // left; a spent budget passes 0, and select then only polls.
    connectBudgetMs -= int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               Steady::now() - start).count());
    if (!connected) {
        close(fd);
        return NotConnected;
    }
    fcntl(fd, F_SETFL, flags);
    return fd;
}

int32_t MODBUS::Connect(wxString ip) {
    Close();  // a second Connect on the same object must not leak the first connection
    uint32_t address = 0;
    // An address that does not parse cannot connect: a failed connection, nothing is sent.
    if (DottedDecimalAddress(ip, address)) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int32_t result = TryConnect(address);
            if (result == -1) return -1;
            // Stores the connected descriptor in Socket and returns it.
            if (result >= 0) return Socket = result;
        }
    }
    ++ModbusErrcount;
    lastError = _("Modbus Connect Keine Verbindung");
    // Logged only once more than 100 failures have piled up in a row; a successful Read resets the
    // count.
    if (!quiet && ModbusErrcount > 100) clogg.LogEntryError(lastError);
    // The same -8 for an address that does not parse and for a connection that failed twice.
    return -8;
}

void MODBUS::BuildRequest(unsigned char* frame, uint8_t function, int32_t address,
                          uint8_t byte10, uint8_t byte11) const {
    // Transaction ID 1, protocol 0 and a length of 6 covering unit, function and the four data
    // bytes.
    const unsigned char header[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, ControllerUnit, function};
    std::memcpy(frame, header, sizeof header);
    frame[8] = uint8_t(address >> 8);
    frame[9] = uint8_t(address);
    frame[10] = byte10;
    frame[11] = byte11;
}

void MODBUS::Report(const wxString& text) {
    lastError = text;
    if (!quiet) clogg.LogEntryError(text);
}

int32_t MODBUS::FailRead(int32_t code, const wxString& text, bool close) {
    if (close) Close();
    Report(text);
    return code;
}

int32_t MODBUS::Read(const int32_t* reg) {
    // reg[0] picks the table: 0 reads input registers (function 4), 1 holding registers (function
    // 3), 3 coils (function 1, count taken as is); for registers the count in reg[1] is doubled,
    // so {1, 1, 100} asks for 2 registers and needs at least 2 * 2 + 9 = 13 bytes.
    const int32_t factor = reg[0] == 3 ? 1 : 2;
    const int32_t quantity = reg[1] * factor;
    const uint8_t function = reg[0] == 0 ? 4 : reg[0] == 1 ? 3 : 1;
    unsigned char frame[12] = {};
    BuildRequest(frame, function, reg[2], uint8_t(quantity >> 8), uint8_t(quantity));
    const ssize_t sent =
        Socket >= 0 ? send(Socket, frame, sizeof frame, MSG_NOSIGNAL) : ssize_t(-1);
    // A failed or short send closes the connection, so the next use has to connect again.
    if (sent < 11) return FailRead(-5, _("Modbus Read Sedefehler"), true);

    // Bytes of a short answer that never arrived must not be taken from the previous one.
    std::memset(ibuf, 0, sizeof ibuf);
    bool peerClosed = false;
    const int got = ModbusSocket::ReceiveFrame(Socket, ibuf, sizeof ibuf, answerWaitMs, rset,
                                               peerClosed);
    // A timeout with nothing received keeps the connection (-8); a peer that closed it gets -6 and
    // a local Close.
    if (got == 0 && !peerClosed) return FailRead(-8, _("Modbus Read keine Antwort"), false);
    if (got == 0) return FailRead(-6, _(L"Modbus Read Nulll\u00e4nge"), true);
    if (got <= 3) return FailRead(-7, _("Modbus Read Antwort zu kurz"), true);
    // Byte 7 echoes the function code; its high bit marks an exception reply.
    if (ibuf[7] & 0x80) return FailRead(-7, _("Modbus Read Fehlerbyte gesetzt"), true);
    // The 9 bytes are the 7-byte MBAP header, the function code and the byte count, before the
    // data.
    if (got < factor * quantity + 9)
        return FailRead(-7, _(L"Modbus Read falsche l\u00e4nge"), true);
    ModbusErrcount = 0;
    return 0;
}

int32_t MODBUS::Write(const int32_t* reg, int32_t value) {
    unsigned char frame[12] = {};
    if (reg[0] == 1)
        BuildRequest(frame, 6, reg[2], 0, uint8_t(value));
    else if (reg[0] == 3)
        BuildRequest(frame, 5, reg[2], uint8_t(value), 0);  // 255 -> FF 00 = on, 0 -> off
    // With reg[0] == 1 only the value's low byte is written (function 6, high byte 0); the answer
    // is not read here, and success means only that the whole 12-byte frame left.
    const bool writable = reg[0] == 1 || reg[0] == 3;      // input registers cannot be written
    const ssize_t sent = writable && Socket >= 0 ? send(Socket, frame, sizeof frame, MSG_NOSIGNAL)
                                                 : ssize_t(-1);
    if (sent > 11) return 0;
    Close();
    Report(_("Modbus Write Sendefehler"));
    return -5;
}

// First data word of the last answer, big-endian in bytes 9 and 10.
int32_t MODBUS::Reg2Integer() { return ibuf[9] * 256 + ibuf[10]; }

double MODBUS::Reg2Double() { return Reg2Integer(); }

// Looks at the whole first data byte, so any set coil in it gives 1.
int32_t MODBUS::Reg2Bool() { return ibuf[9] != 0 ? 1 : 0; }

void MODBUS::Reg2EVstatus() {
    // State is set for every answer; only states A (no car), B (car connected) and C (charging)
    // change the plug fields.
    WallboxV.State = 2;
    switch (ibuf[10]) {
    case 'A':
        WallboxV.plug = 4;
        WallboxV.charging = false;
        WallboxV.AutoVerbunden = false;
        break;
    case 'B':
        WallboxV.plug = 5;
        WallboxV.charging = false;
        WallboxV.AutoVerbunden = true;
        break;
    case 'C':
        WallboxV.plug = 8;
        WallboxV.charging = true;
        WallboxV.AutoVerbunden = true;
        break;
    default:
        break;  // other IEC 61851-1 states leave the plug state as it was
    }
}
