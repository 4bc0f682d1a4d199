// Tests of the UDP transport over real loopback sockets.
#include "KebaPeer.h"
#include "TestSupport.h"
#include "cUDP.h"
#include <chrono>

namespace {
// A port nobody holds right now on 127.0.0.1.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free port. getsockname reads which port it chose,
    // and closing the socket releases it so the test can bind it again.
    const int fd = BoundUdp("127.0.0.1", 0, false);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    close(fd);
    return ntohs(local.sin_port);
}

// The sender is bound to `from` with port 0, so the receiver sees `from` as the datagram's source
// address. This is what lets the tests check that cUDP filters by sender.
void SendFrom(const std::string& from, const std::string& bytes, int port) {
    const int fd = BoundUdp(from, 0, false);
    const sockaddr_in to = LoopbackEndpoint("127.0.0.1", port);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

// The next datagram on fd within 200 ms, or nullopt.
std::optional<std::string> NextDatagram(int fd) {
    // poll waits at most 200 ms. A timeout (0) and an error (negative) both give nullopt, so a
    // missing datagram fails the comparison instead of blocking the test.
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 200) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // A failed recv gives an empty string, the same as an empty datagram. The 4096-byte buffer is
    // larger than the 1023 bytes the tests expect at most.
    return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
}

std::string LastErrorLine() {
    // Only the newest line is returned; the tests check just its ending with EndsWith.
    const std::vector<std::string> lines = ReadFileLines("Error.log");
    return lines.empty() ? "" : lines.back();
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each code point keeps only its low 8 bits, so text holding codes 1..255 maps back to the same
// byte values and can be compared with raw datagrams.
std::string Bytes(const wxString& text) {
    std::string bytes;
    for (wxUniChar c : text) bytes.push_back(static_cast<char>(c.GetValue() & 0xFF));
    return bytes;
}

class cUDPTest : public ScratchDirTest {};
}  // namespace

// Each non-ASCII character goes out as one '_': "Grüße €" becomes "Gr__e _", 0x7F stays and 0x80
// becomes '_'. 1500 characters are cut to 1023, and an empty message still sends an empty
// datagram.
TEST_F(cUDPTest, SendPutsTheTextOnTheWireAsAscii) {
    const int port = FreePort();
    // The sink is bound before any send, so every datagram queues on it; each case uses a new cUDP
    // against the same sink.
    const int sink = BoundUdp("127.0.0.1", port, false);
    ASSERT_GE(sink, 0);
    const struct {
        wxString message;
        std::string wire;
    } cases[] = {
        {"report 1", "report 1"},
        {"", ""},  // an empty datagram
        {wxString::FromUTF8("display 0 1 300 0  Grüße €"), "display 0 1 300 0  Gr__e _"},
        {wxString(wxUniChar(0x7F)) + wxUniChar(0x80), "\x7F_"},
        {wxString('x', 1500), std::string(1023, 'x')},
    };
    for (const auto& c : cases) {
        cUDP udp;
        EXPECT_EQ(udp.SEND(c.message, "127.0.0.1", port), 0);
        EXPECT_EQ(NextDatagram(sink), std::optional<std::string>(c.wire)) << c.wire;
    }
    close(sink);
    // No successful send may write an error line.
    EXPECT_FALSE(FileExists("Error.log"));
}

TEST_F(cUDPTest, InvalidAddressesAreRefusedAndLogged) {
    // Five malformed addresses, each logged once by SEND and once by RECEIVE, give the 5 × 2 = 10
    // lines counted below.
    for (const wxString ip : {"", "keba", "256.1.1.1", "1.2.3.4.5", "192.168.2.x"}) {
        cUDP udp;
        EXPECT_EQ(udp.SEND("ena 1", ip, 7090), -2) << ip;
        EXPECT_TRUE(EndsWith(LastErrorLine(), " UDP Send IP Fehler"));
        EXPECT_EQ(udp.RECEIVE(ip, 7090), "-2") << ip;
        EXPECT_TRUE(EndsWith(LastErrorLine(), " UDP Recieve IP Fehler"));
    }
    EXPECT_EQ(ReadFileLines("Error.log").size(), 10u);
}

TEST_F(cUDPTest, SilenceGivesMinus8AfterTheShortWait) {
    cUDP udp;
    const auto start = std::chrono::steady_clock::now();
    // Nobody sends to a fresh free port, so RECEIVE must time out. The bounds pin the wait as
    // short but not zero.
    EXPECT_EQ(udp.RECEIVE("127.0.0.1", FreePort()), "-8");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(25));
    EXPECT_LT(took, std::chrono::milliseconds(1000));  // never stuck
    EXPECT_TRUE(EndsWith(LastErrorLine(), " UDP Recieve nichts Empfangen"));
}

TEST_F(cUDPTest, APortHeldWithoutSharingGivesMinus4) {
    const int port = FreePort();
    // The holder binds without address sharing (false), so the listener cUDP opens cannot bind the
    // port, and RECEIVE reports "-4".
    const int holder = BoundUdp("127.0.0.1", port, false);
    ASSERT_GE(holder, 0);
    cUDP udp;
    udp.Listen("127.0.0.1", port);
    EXPECT_EQ(udp.RECEIVE("127.0.0.1", port), "-4");
    EXPECT_TRUE(EndsWith(LastErrorLine(), " UDP Recieve bind Fehler"));
    EXPECT_EQ(ReadFileLines("Error.log").size(), 1u);  // logged once, by RECEIVE
    close(holder);
}

// The answer is already queued when RECEIVE starts: the listener was bound before the request.
TEST_F(cUDPTest, AnAnswerArrivingBeforeReceiveIsKept) {
    const int port = FreePort();
    const std::string station = PeerAddress(3);
    cUDP udp;
    udp.Listen(wxString(station), port);
    SendFrom(station, "TCH-OK :done", port);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "TCH-OK :done");
    EXPECT_FALSE(FileExists("Error.log"));
}

TEST_F(cUDPTest, DatagramsFromOtherSendersAreIgnored) {
    const int port = FreePort();
    const std::string station = PeerAddress(4);
    cUDP udp;
    udp.Listen(wxString(station), port);
    SendFrom(PeerAddress(5), "{\n\"ID\": \"2\",\n}\n", port);
    SendFrom("127.0.0.1", "TCH-OK :done", port);
    SendFrom(station, "the station", port);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "the station");

    // A new Listen followed only by a foreign datagram gives the "-8" timeout.
    udp.Listen(wxString(station), port);
    SendFrom(PeerAddress(5), "TCH-OK :done", port);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "-8");
}

TEST_F(cUDPTest, ReceivedBytesKeepTheirCodesUpTo1023AndStopAtNul) {
    const int port = FreePort();
    const std::string station = PeerAddress(6);
    std::string high;
    // Codes 1..255 only; NUL is left out because it ends the text, as the second case shows.
    for (int code = 1; code < 256; ++code) high.push_back(static_cast<char>(code));
    const struct {
        std::string datagram;
        std::string text;
    } cases[] = {
        {std::string(1500, 'a'), std::string(1023, 'a')},
        {std::string("ab\0cd", 5), "ab"},
        {high, high},
        {"", ""},
    };
    for (const auto& c : cases) {
        cUDP udp;
        udp.Listen(wxString(station), port);
        SendFrom(station, c.datagram, port);
        EXPECT_EQ(Bytes(udp.RECEIVE(wxString(station), port)), c.text);
    }
}

// A simulated station holds port 7090 on its own loopback address; the client shares the port
// and still gets the answers sent to 127.0.0.1, while requests reach the station.
TEST_F(cUDPTest, ClientAndStationShareThePortOnOneMachine) {
    const int port = FreePort();
    const std::string station = PeerAddress(7);
    const int stationSocket = BoundUdp(station, port, true);
    ASSERT_GE(stationSocket, 0);
    cUDP udp;
    udp.Listen(wxString(station), port);
    ASSERT_EQ(udp.SEND("report 2", wxString(station), port), 0);
    EXPECT_EQ(NextDatagram(stationSocket), std::optional<std::string>("report 2"));
    const sockaddr_in client = LoopbackEndpoint("127.0.0.1", port);
    sendto(stationSocket, "answer", 6, 0, reinterpret_cast<const sockaddr*>(&client), sizeof client);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "answer");
    close(stationSocket);
}

// One listener serves the exchanges of a whole station read; an answer that came too late for
// its request is dropped before the next request, not taken as the next answer.
TEST_F(cUDPTest, AListenerServesSeveralExchangesAndDropsStaleAnswers) {
    const int port = FreePort();
    const std::string station = PeerAddress(8);
    cUDP udp;
    udp.Listen(wxString(station), port);
    SendFrom(station, "first", port);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "first");
    SendFrom(station, "late answer to the first", port);
    // Discard drops the queued late answer; without it, RECEIVE would return "late answer to the
    // first" instead of "second".
    udp.Discard();
    SendFrom(station, "second", port);
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "second");
    // With nothing queued, Discard leaves the queue empty and RECEIVE times out with "-8".
    udp.Discard();
    EXPECT_EQ(udp.RECEIVE(wxString(station), port), "-8");
}
