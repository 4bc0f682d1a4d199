// The simulator's Modbus side as any standard client sees it, its plant balance and its start-up.
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both addresses lie on loopback, the only range the simulator accepts, as the last test shows.
const char* const Storage = "127.0.0.61";
const char* const Controller = "127.0.0.62";

// Sends raw bytes to address:502 and collects what comes back within 300 ms (or until `want`
// bytes arrived).
std::string Exchange(const char* address, const std::string& request, size_t want) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // SO_RCVTIMEO makes each recv below give up after 300 ms without data.
    timeval wait{0, 300000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(502);
    inet_pton(AF_INET, address, &where.sin_addr);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char chunk[600];
        // At most 20 reads of up to 300 ms each, so a server that trickles bytes can hold the test
        // for about 6 s at most.
        for (int round = 0; round < 20 && answer.size() < want; ++round) {
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            answer.append(chunk, size_t(got));
        }
    }
    close(fd);
    return answer;
}

// Takes ints so the cases can write bytes above 0x7F without casts; each value is narrowed to one
// char.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) text += char(b);
    return text;
}

class SimulatorModbusTest : public ScratchDirTest {};

TEST_F(SimulatorModbusTest, AnswersAsAStandardModbusTcpServer) {
    SimulatorProcess sim({"--s10", Storage, "--phoenix", Controller, "--speed", "0", "--set",
                          "plant solar -200"});
    ASSERT_TRUE(sim.ready());
    // Frames follow Modbus TCP: transaction id, protocol id 0, length of the rest, unit, function
    // code, then the function's fields. An exception answer sets the top bit of the function code
    // and carries one code: 1 illegal function, 2 illegal address, 3 illegal value, 0x0B no answer
    // from the target unit. In the first case the data bytes FF38 then FFFF are the 32-bit value
    // -200 with the lower word first.
    struct Case {
        const char* what;
        const char* address;
        std::string request, answer;
    } cases[] = {
        {"transaction id and unit echoed, 32 bit lower word first", Storage,
         Bytes({0x12, 0x34, 0, 0, 0, 6, 9, 3, 0x9C, 0x83, 0, 2}),
         Bytes({0x12, 0x34, 0, 0, 0, 7, 9, 3, 4, 0xFF, 0x38, 0xFF, 0xFF})},
        {"unknown function", Storage, Bytes({0, 1, 0, 0, 0, 6, 9, 0x10, 0x9C, 0x83, 0, 2}),
         Bytes({0, 1, 0, 0, 0, 3, 9, 0x90, 1})},
        {"address outside the map", Storage, Bytes({0, 1, 0, 0, 0, 6, 9, 3, 0, 0, 0, 2}),
         Bytes({0, 1, 0, 0, 0, 3, 9, 0x83, 2})},
        {"other unit", Storage, Bytes({0, 1, 0, 0, 0, 6, 1, 3, 0x9C, 0x83, 0, 2}),
         Bytes({0, 1, 0, 0, 0, 3, 1, 0x83, 0x0B})},
        {"coil value other than FF00 or 0000", Controller,
         Bytes({0, 1, 0, 0, 0, 6, 180, 5, 1, 0x90, 0, 0xFF}),
         Bytes({0, 1, 0, 0, 0, 3, 180, 0x85, 3})},
        {"write single register echoed", Controller,
         Bytes({0, 9, 0, 0, 0, 6, 180, 6, 1, 0x2C, 0, 10}),
         Bytes({0, 9, 0, 0, 0, 6, 180, 6, 1, 0x2C, 0, 10})},
        {"two requests in one segment, two answers", Controller,
         Bytes({0, 1, 0, 0, 0, 6, 180, 3, 1, 0x2C, 0, 1, 0, 2, 0, 0, 0, 6, 180, 1, 1, 0x90, 0, 1}),
         Bytes({0, 1, 0, 0, 0, 5, 180, 3, 2, 0, 10, 0, 2, 0, 0, 0, 4, 180, 1, 1, 0})},
    };
    // The cases run in order against one simulator: the value 10 that the echo case writes to
    // register 0x012C is what the two-request case reads back.
    for (const Case& c : cases)
        EXPECT_EQ(Exchange(c.address, c.request, c.answer.size()), c.answer) << c.what;
}

TEST_F(SimulatorModbusTest, StorageHouseFigureIncludesTheCarAndTheGridBalances) {
    SimulatorProcess sim({"--s10", Storage, "--phoenix", Controller, "--speed", "0", "--set",
                          "plant solar 3000", "--set", "plant house 500", "--set",
                          "plant battery 0", "--set", "phoenix pwm 16", "--set",
                          "phoenix enable 1"});
    ASSERT_TRUE(sim.ready());
    // The figures balance: 11040 W is 16 × 230 × 3, and grid 8540 is 500 + 11040 - 3000 with the
    // battery at 0.
    EXPECT_EQ(sim.Command("plant status"),
              "ok solar 3000 house 500 car 11040 battery 0 grid 8540 soc 60 notstrom 2");
    // House register 40071: 500 + 11040 = 11540 = 0x2D14; grid 40073: 8540 = 0x215C.
    EXPECT_EQ(Exchange(Storage, Bytes({0, 1, 0, 0, 0, 6, 9, 3, 0x9C, 0x87, 0, 4}), 17),
              Bytes({0, 1, 0, 0, 0, 11, 9, 3, 8, 0x2D, 0x14, 0, 0, 0x21, 0x5C, 0, 0}));
}

TEST_F(SimulatorModbusTest, BatteryTakesTheSurplusAndTheClockMovesItsCharge) {
    SimulatorProcess sim({"--s10", Storage, "--speed", "36000", "--set", "plant solar 2500",
                          "--set", "plant house 500", "--set", "plant soc 50"});
    ASSERT_TRUE(sim.ready());
    const std::string status = sim.Command("plant status");
    // 2000 is solar 2500 minus house 500, which leaves nothing for the grid.
    EXPECT_NE(status.find("battery 2000 grid 0"), std::string::npos) << status;
    PumpEvents(300);  // about 3000 simulated seconds: 2000 W x 0.83 h into 10 kWh
    const std::string later = sim.Command("plant status");
    // Only checks that the charge moved away from 50, not which way it moved.
    EXPECT_EQ(later.find("soc 50 "), std::string::npos) << later;
}

TEST_F(SimulatorModbusTest, FaultLimitedByAddressAndCount) {
    SimulatorProcess sim({"--s10", Storage, "--speed", "0"});
    ASSERT_TRUE(sim.ready());
    // The exception fault holds for register 40082 (0x9C92) and for one request only.
    ASSERT_EQ(sim.Command("s10 fault exception addr 40082 times 1"), "ok");
    const std::string soc = Bytes({0, 1, 0, 0, 0, 6, 9, 3, 0x9C, 0x92, 0, 1});
    const std::string other = Bytes({0, 1, 0, 0, 0, 6, 9, 3, 0x9C, 0x93, 0, 1});
    // The neighbouring register 0x9C93 is unaffected and gives a normal one-register answer of 11
    // bytes.
    EXPECT_EQ(Exchange(Storage, other, 11).size(), 11u);
    // Exception code 4 comes back on function 3.
    EXPECT_EQ(Exchange(Storage, soc, 9), Bytes({0, 1, 0, 0, 0, 3, 9, 0x83, 4}));
    EXPECT_EQ(Exchange(Storage, soc, 11).size(), 11u);  // used up
}

TEST_F(SimulatorModbusTest, RejectsAddressesOutsideLoopbackAndReportsBindFailures) {
    {
        SimulatorProcess outside({"--s10", "192.168.2.10"});
        EXPECT_FALSE(outside.ready());
        // Exit code 2 marks a rejected argument; the bind failure below exits with 3.
        EXPECT_EQ(outside.WaitExit(2000), 2);
        EXPECT_NE(outside.ErrorOutput().find("loopback"), std::string::npos);
    }
    SimulatorProcess first({"--s10", Storage});
    ASSERT_TRUE(first.ready());
    // A second instance on the same address:502 while the first still holds it.
    SimulatorProcess second({"--s10", Storage});
    EXPECT_FALSE(second.ready());
    EXPECT_EQ(second.WaitExit(2000), 3);
    EXPECT_NE(second.ErrorOutput().find("cannot bind 127.0.0.61:502"), std::string::npos);
    // A --set value the simulator does not accept also ends start-up with exit code 2.
    SimulatorProcess unknown({"--s10", "127.0.0.63", "--set", "plant soc 300"});
    EXPECT_EQ(unknown.WaitExit(2000), 2);
}
}  // namespace
