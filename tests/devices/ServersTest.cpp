// The UDP and TCP servers on loopback: bind failures, a datagram with its sender, an empty
// wait, the TCP listener on 1060 and its error boxes.
#include "Globals.h"
#include "TCPserver.h"
#include "TestSupport.h"
#include "UDPServer.h"
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {
// A socket of ours on a loopback port, closed when the test ends.
struct Socket {
    // The descriptor from socket(). It is negative when socket() failed, and then the destructor
    // has nothing to close.
    int fd;
    explicit Socket(int type) : fd(socket(AF_INET, type, 0)) {}
    ~Socket() {
        if (fd >= 0) close(fd);
    }
    // Address and port are given in host byte order and converted here. Port 0 lets the system
    // pick one, which Port() then reads back.
    bool Bind(uint32_t address, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(static_cast<uint16_t>(port));
        return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // Reads back the locally bound port via getsockname and returns it in host byte order.
    int Port() const {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        return ntohs(a.sin_port);
    }
};

// A free UDP port: bound by the system, then released.
int FreeUdpPort() {
    Socket probe(SOCK_DGRAM);
    // Returns 0 when the bind fails, which callers reject with ASSERT_NE. The probe closes on
    // return, so the port is unbound again before the server takes it.
    return probe.Bind(INADDR_LOOPBACK, 0) ? probe.Port() : 0;
}

// A failed ASSERT inside this void helper ends only the helper, not the calling test.
void SendTo(int port, const std::string& bytes, Socket& from) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(sendto(from.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                     sizeof to),
              static_cast<ssize_t>(bytes.size()));
}

// Loopback delivery is immediate, but a loaded machine may delay it: a few short waits.
int32_t ReceiveWithin(UDPServer& server, int tries) {
    int32_t got = 0;
    // Stops at the first nonzero byte count. It gives 0 only after the given number of empty
    // waits.
    for (int i = 0; i < tries && got == 0; ++i) got = server.recieve();
    return got;
}

using ServersTest = ScratchDirTest;

TEST_F(ServersTest, UdpDatagramArrivesWithItsSender) {
    UDPServer server;
    server.init();
    // init sets this timeout. The timing check further down shows that five empty waits with it
    // stay well under 500 ms.
    EXPECT_EQ(server.timeout, 4000);
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(server.startServer(port), 0);
    EXPECT_EQ(server.Status, 0);
    // numfd is the server's descriptor plus one, the highest-descriptor-plus-one count that select
    // expects.
    EXPECT_EQ(server.numfd, server.socket_fd + 1);

    Socket client(SOCK_DGRAM);
    ASSERT_TRUE(client.Bind(INADDR_LOOPBACK, 0));
    // "report 2 Grüße" is 16 bytes: the 12 ASCII characters plus ü and ß at two UTF-8 bytes each.
    SendTo(port, "report 2 Grüße", client);
    EXPECT_EQ(ReceiveWithin(server, 50), 16);
    EXPECT_EQ(server.bytes_read, 16);
    // value is the UTF-8 decoding, while recieve_data keeps the raw bytes compared further down.
    EXPECT_EQ(server.value, wxString::FromUTF8("report 2 Grüße"));
    EXPECT_EQ(server.ClientIp, "127.0.0.1");
    EXPECT_EQ(ntohs(server.client_address.sin_port), client.Port());
    EXPECT_STREQ(server.recieve_data, "report 2 Grüße");

    // A successful start writes exactly one line to Error.log in the scratch directory.
    const std::vector<std::string> log = ReadFileLines("Error.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(" UDP Server gestartet"), std::string::npos);
}

TEST_F(ServersTest, UdpNothingSentGivesZeroAndKeepsTheLastDatagram) {
    UDPServer server;
    server.init();
    const int port = FreeUdpPort();
    ASSERT_EQ(server.startServer(port), 0);
    // With nothing sent, an empty wait returns 0 and value stays empty.
    EXPECT_EQ(server.recieve(), 0);
    EXPECT_EQ(server.value, "");

    Socket client(SOCK_DGRAM);
    SendTo(port, "TCH-OK :done", client);
    // "TCH-OK :done" is 12 bytes long.
    ASSERT_EQ(ReceiveWithin(server, 50), 12);
    // Every wait is bounded by the timeout, and an empty wait changes nothing.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(server.recieve(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(server.value, "TCH-OK :done");
    EXPECT_EQ(server.ClientIp, "127.0.0.1");
}

TEST_F(ServersTest, UdpLongDatagramKeeps1023Bytes) {
    UDPServer server;
    server.init();
    const int port = FreeUdpPort();
    ASSERT_EQ(server.startServer(port), 0);
    Socket client(SOCK_DGRAM);
    // A 1500-byte datagram is cut to 1023 bytes, and index 1023 of recieve_data holds the
    // terminating NUL.
    SendTo(port, std::string(1500, 'x'), client);
    EXPECT_EQ(ReceiveWithin(server, 50), 1023);
    EXPECT_EQ(server.value, wxString(1023, 'x'));
    EXPECT_EQ(server.recieve_data[1023], '\0');
}

TEST_F(ServersTest, UdpTakenPortGivesMinusFourThenStartsOnceThePortIsFree) {
    // Held through unique_ptr so that reset() further down can close it mid-test and free the
    // port.
    auto holder = std::make_unique<Socket>(SOCK_DGRAM);
    // Bound on INADDR_ANY with port 0: the system picks the port, and this socket holds it for
    // every local address.
    ASSERT_TRUE(holder->Bind(INADDR_ANY, 0));
    const int port = holder->Port();
    UDPServer server;
    server.init();
    EXPECT_EQ(server.startServer(port), -4);
    EXPECT_EQ(server.Status, -4);
    // After the failed bind, recieve still returns 0 instead of waiting on a socket that does not
    // exist.
    EXPECT_EQ(server.recieve(), 0);  // no socket left behind to wait on

    const std::vector<std::string> log = ReadFileLines("Error.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(" UDP Server bind fehler"), std::string::npos);

    holder.reset();
    // The same server object starts normally once the holder has released the port.
    EXPECT_EQ(server.startServer(port), 0);
}

TEST_F(ServersTest, UdpRestartOnAnotherPortReleasesTheFirst) {
    UDPServer server;
    server.init();
    const int first = FreeUdpPort();
    ASSERT_EQ(server.startServer(first), 0);
    // Starting on a second port must close the first socket; the bind below succeeds only then.
    ASSERT_EQ(server.startServer(FreeUdpPort()), 0);
    Socket again(SOCK_DGRAM);
    EXPECT_TRUE(again.Bind(INADDR_ANY, first));
}

TEST_F(ServersTest, UdpReceiveBeforeAnyStartWaitsForNothing) {
    UDPServer server;
    server.init();
    // recieve before any startServer returns 0 and leaves bytes_read at 0.
    EXPECT_EQ(server.recieve(), 0);
    EXPECT_EQ(server.bytes_read, 0);
}

// DatagramText keeps the bytes before the first NUL and decodes them as UTF-8. For invalid UTF-8
// it takes each byte as Latin-1, so both spellings of Grüß give the same text.
TEST(DatagramText, BytesUpToTheFirstNul) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("ab\0cd", 5), "ab"},
        {"Gr\xC3\xBC\xC3\x9F", "Grüß"},
        {"Gr\xFC\xDF", "Grüß"},  // not UTF-8: every byte kept as Latin-1
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatagramText(c.bytes.data(), static_cast<int32_t>(c.bytes.size())),
                  wxString::FromUTF8(c.text));
    // A null pointer gives empty text even with a nonzero length.
    EXPECT_EQ(DatagramText(nullptr, 5), "");
}

// Captures the text, caption and buttons of a message box and answers it with OK.
class ExpectMessage : public wxExpectModal<wxMessageDialog> {
public:
    // Keeps pointers to the caller's variables, which must outlive the dialog call wrapped by
    // wxTEST_DIALOG.
    ExpectMessage(wxString* message, wxString* caption, long* style)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message(message), caption(caption),
          style(style) {}

protected:
    // Copies the box's message, title and style out to the caller, then answers it with wxID_OK.
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message = dialog->GetMessage();
        *caption = dialog->GetTitle();
        *style = dialog->GetMessageDialogStyle();
        return wxID_OK;
    }

private:
    wxString* message;
    wxString* caption;
    long* style;
};

// True when something accepts TCP connections on loopback 1060.
bool ListeningOn1060() {
    // A blocking connect succeeds only if something accepts on loopback 1060. The probe socket is
    // closed on return.
    Socket probe(SOCK_STREAM);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(1060);
    return connect(probe.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

TEST_F(ServersTest, TcpListensOn1060WhateverPortIsAsked) {
    // Skipped rather than failed, because the server listens on 1060 whatever port it is given.
    if (ListeningOn1060()) GTEST_SKIP() << "port 1060 is in use on this machine";
    {
        TCPserver server;
        // Port 5000 is asked for, yet the check below finds the listener on 1060.
        ASSERT_EQ(server.server_start(5000), 0);
        EXPECT_GE(server.listener, 0);
        // The listener is the only descriptor in the master set, so it is also the highest one.
        EXPECT_EQ(server.fdmax, server.listener);
        EXPECT_TRUE(FD_ISSET(server.listener, &server.master));
        EXPECT_TRUE(ListeningOn1060());
        // No client is pending, so recieve returns 0.
        EXPECT_EQ(server.recieve(), 0);
        EXPECT_EQ(server.stop(), 0);
    }
    EXPECT_FALSE(ListeningOn1060());  // the listener goes with its server
}

TEST_F(ServersTest, TcpTakenPortShowsTheBindBoxAndGivesMinusOne) {
    if (ListeningOn1060()) GTEST_SKIP() << "port 1060 is in use on this machine";
    Socket holder(SOCK_STREAM);
    // A socket listening on 1060 makes the server's own bind there fail.
    ASSERT_TRUE(holder.Bind(INADDR_ANY, 1060));
    ASSERT_EQ(listen(holder.fd, 1), 0);

    TCPserver server;
    int32_t result = 0;
    wxString message, caption;
    long style = 0;
    // wxTEST_DIALOG runs the call and fails the test unless exactly this message box appears,
    // answered through ExpectMessage.
    wxTEST_DIALOG(result = server.server_start(1060), ExpectMessage(&message, &caption, &style));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(message, "Server-bind() error lol!");
    // The box uses wx's default message box caption.
    EXPECT_EQ(caption, wxMessageBoxCaptionStr);
    // A box with an OK button and no Cancel.
    EXPECT_TRUE(style & wxOK);
    EXPECT_FALSE(style & wxCANCEL);
    EXPECT_EQ(server.listener, -1);  // the half-made socket is not left open
}
}  // namespace
