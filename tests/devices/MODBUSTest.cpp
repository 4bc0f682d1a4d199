// Modbus TCP client against the simulated charge controller: frames, decoding, error paths.
#include "Globals.h"
#include "MODBUS.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Address where the simulator plays the charge controller: the fixture passes it after
// "--phoenix".
const char* const Controller = "127.0.0.31";
const char* const Nobody = "127.0.0.39";  // nothing listens here: connections are refused

// Text of the last line of Error.log without its 17-character timestamp prefix, or an empty string
// when no lines are read, so a case with nothing logged compares equal to "".
std::string LastErrorLine() {
    const auto lines = ReadFileLines("Error.log");
    return lines.empty() ? "" : lines.back().substr(17);  // after "dd-mm-YYYY HH:MM "
}

// Each test gets its own simulator process with the controller at Controller; "--speed 0" is
// passed to it. Tests check `sim.ready()` before using it.
class MODBUSTest : public ScratchDirTest {
protected:
    SimulatorProcess sim{{"--phoenix", Controller, "--speed", "0"}};
};

TEST_F(MODBUSTest, ReadSendsTheRequestByteForByteAndDecodesTheFirstRegister) {
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(sim.Command("phoenix reg input 100 0x1234"), "ok");
    ASSERT_EQ(sim.Command("phoenix pwm 16"), "ok");
    ASSERT_EQ(sim.Command("phoenix enable 1"), "ok");
    // `reg` holds the kind, a value the tests always set to 1, and the address. Kind 0 goes out as
    // function 04, kind 1 as 03, kind 3 as 01. Example for the first case: transaction 0001,
    // protocol 0000, length 0006, unit B4 (180), function 04, address 0064 (100), quantity 0002.
    struct Case {
        int32_t reg[3];
        const char* frame;
        int32_t integer;
        int32_t boolean;
    } cases[] = {
        {{0, 1, 100}, "000100000006B40400640002", 0x1234, 1},  // input: quantity 2
        {{1, 1, 300}, "000100000006B403012C0002", 16, 0},      // holding: quantity 2
        {{3, 1, 400}, "000100000006B40101900001", 256, 1},     // coil: quantity 1, byte 9 = 01
    };
    // A new MODBUS object and connection per case keeps the transaction number at 0001 in every
    // expected frame.
    for (const Case& c : cases) {
        MODBUS bus;
        ASSERT_GE(bus.Connect(Controller), 0);
        EXPECT_EQ(bus.Read(c.reg), 0) << c.frame;
        EXPECT_EQ(bus.Reg2Integer(), c.integer) << c.frame;
        EXPECT_EQ(bus.Reg2Double(), double(c.integer)) << c.frame;
        EXPECT_EQ(bus.Reg2Bool(), c.boolean) << c.frame;
        // "phoenix frames" reports what the simulator received since it was last asked, so only
        // this case's request appears.
        EXPECT_EQ(sim.Command("phoenix frames"), std::string("ok ") + c.frame);
    }
    EXPECT_FALSE(FileExists("Error.log"));
}

// Register 300 is 0x012C. Writing the value 300 there sends only its low byte 0x2C (44). A coil
// write uses function 05 with FF00 for 255 and 0000 for 0.
TEST_F(MODBUSTest, WriteSendsTheValueBytesOfItsKind) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        int32_t reg[3];
        int32_t value;
        const char* frame;
        const char* effect;
    } cases[] = {
        {{1, 1, 300}, 300, "000100000006B406012C002C", "pwm 44"},  // only the low 8 bits
        {{3, 1, 400}, 255, "000100000006B4050190FF00", "enable 1"},
        {{3, 1, 400}, 0, "000100000006B40501900000", "enable 0"},
    };
    for (const Case& c : cases) {
        MODBUS bus;
        ASSERT_GE(bus.Connect(Controller), 0);
        EXPECT_EQ(bus.Write(c.reg, c.value), 0);
        EXPECT_EQ(bus.Close(), 0);
        EXPECT_EQ(sim.Command("phoenix frames"), std::string("ok ") + c.frame);
        EXPECT_NE(sim.Command("phoenix status").find(c.effect), std::string::npos) << c.frame;
    }
}

// ModbusErrcount is seeded to 7 before each case. A successful read must reset it to 0, and a
// failed read must leave it unchanged. For most faults the read also closes the socket.
TEST_F(MODBUSTest, EachFaultOfTheAnswerGivesItsCodeTextAndSocketState) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* fault;
        int32_t code;
        const char* text;  // nullptr: nothing logged
        bool socketOpen;
    } cases[] = {
        {"noanswer", -8, "Modbus Read keine Antwort", true},
        {"close", -6, "Modbus Read Nulll\xC3\xA4nge", false},
        {"short", -7, "Modbus Read Antwort zu kurz", false},
        {"exception", -7, "Modbus Read Fehlerbyte gesetzt", false},
        {"shorter", -7, "Modbus Read falsche l\xC3\xA4nge", false},
        {"longer", 0, nullptr, true},    // a longer answer is accepted
        {"split 5", 0, nullptr, true},   // an answer in two segments is put together
        {"slow 10", 0, nullptr, true},   // within the answer wait
        {"slow 400", -8, "Modbus Read keine Antwort", true},
    };
    const int32_t input[3] = {0, 1, 100};
    ASSERT_EQ(sim.Command("phoenix reg input 100 0x1234"), "ok");
    for (const Case& c : cases) {
        ASSERT_EQ(sim.Command(std::string("phoenix fault ") + c.fault), "ok");
        // Removing the log first means LastErrorLine sees only what this read wrote.
        std::remove("Error.log");
        ModbusErrcount = 7;
        MODBUS bus;
        ASSERT_GE(bus.Connect(Controller), 0);
        EXPECT_EQ(bus.Read(input), c.code) << c.fault;
        // Only "noanswer" and "slow 400" among the failing faults keep the socket open.
        EXPECT_EQ(bus.Socket >= 0, c.socketOpen) << c.fault;
        EXPECT_EQ(LastErrorLine(), c.text ? c.text : "") << c.fault;
        EXPECT_EQ(ModbusErrcount, c.code == 0 ? 0 : 7) << c.fault;
        if (c.code == 0) {
            EXPECT_EQ(bus.Reg2Integer(), 0x1234) << c.fault;
        }
    }
}

// Each refused connection returns -8, leaves Socket at -1 and raises ModbusErrcount by one.
TEST_F(MODBUSTest, RefusedConnectionIsNoConnectionAndCountsUntilAGoodRead) {
    ASSERT_TRUE(sim.ready());
    for (int i = 1; i <= 100; ++i) {
        MODBUS bus;
        ASSERT_EQ(bus.Connect(Nobody), -8);
        ASSERT_EQ(bus.Socket, -1);
        ASSERT_EQ(ModbusErrcount, i);
    }
    EXPECT_FALSE(FileExists("Error.log"));  // the first hundred failures are not logged
    {
        MODBUS bus;
        EXPECT_EQ(bus.Connect(Nobody), -8);
        EXPECT_EQ(ModbusErrcount, 101);
        // The 101st failure writes exactly one line to the log.
        EXPECT_EQ(ReadFileLines("Error.log").size(), 1u);
        EXPECT_EQ(LastErrorLine(), "Modbus Connect Keine Verbindung");
    }
    MODBUS bus;
    ASSERT_GE(bus.Connect(Controller), 0);
    const int32_t pwm[3] = {1, 1, 300};
    EXPECT_EQ(bus.Write(pwm, 6), 0);
    EXPECT_EQ(ModbusErrcount, 101);  // a write does not reset the count
    bus.Close();
    ASSERT_GE(bus.Connect(Controller), 0);
    // Reading the same holding register afterwards is what brings the count back to 0.
    EXPECT_EQ(bus.Read(pwm), 0);
    EXPECT_EQ(ModbusErrcount, 0);
}

TEST_F(MODBUSTest, AbsentControllerCostsOneConnectionWait) {
    ASSERT_TRUE(sim.ready());
    // With "blackhole" the connection attempt gets no reply, so Connect runs until its wait
    // expires.
    ASSERT_EQ(sim.Command("phoenix fault blackhole"), "ok");
    MODBUS bus;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(bus.Connect(Controller), -8);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ModbusErrcount, 1);
    // The attempts share one wait: the second has nothing left after a first that timed out.
    EXPECT_GE(spent, std::chrono::milliseconds(MODBUS::ConnectWaitMs));
    // Staying under twice ConnectWaitMs shows the wait is not paid once per attempt.
    EXPECT_LT(spent, std::chrono::milliseconds(2 * MODBUS::ConnectWaitMs));
}

// DottedDecimalAddress accepts exactly four decimal parts, each at most 255 and at most three
// digits, with surrounding spaces allowed. It rejects hex, signs, empty parts and trailing text.
TEST_F(MODBUSTest, AddressesAreFourDecimalNumbers) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: rejected
    } cases[] = {
        {"127.0.0.31", "127.0.0.31"},   {"192.168.002.010", "192.168.2.10"},
        {" 10.0.0.1 ", "10.0.0.1"},     {"0.0.0.0", "0.0.0.0"},
        {"256.1.1.1", nullptr},         {"1.2.3", nullptr},
        {"1.2.3.4.5", nullptr},         {"1.2.3.0004", nullptr},
        {"-1.2.3.4", nullptr},          {"1..2.3", nullptr},
        {"", nullptr},                  {"0x7f.0.0.1", nullptr},
        {"127.0.0.1x", nullptr},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        const bool parsed = DottedDecimalAddress(c.text, address);
        EXPECT_EQ(parsed, c.expected != nullptr) << c.text;
        if (parsed && c.expected) {
            char text[INET_ADDRSTRLEN];
            // The parsed value goes straight into in_addr for inet_ntop, so it is held in network
            // byte order.
            in_addr a{address};
            EXPECT_STREQ(inet_ntop(AF_INET, &a, text, sizeof text), c.expected);
        }
    }
    MODBUS bus;
    EXPECT_EQ(bus.Connect("not an address"), -8);  // no traffic, counted as a failed connection
    EXPECT_EQ(ModbusErrcount, 1);
}

// After a -6 read the socket is already closed. Close must still return 0, and neither it nor the
// destructor may close that descriptor number again.
TEST_F(MODBUSTest, CloseAfterAFailedReadClosesNothingASecondTime) {
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(sim.Command("phoenix fault close"), "ok");
    int reused = -1;
    {
        MODBUS bus;
        ASSERT_GE(bus.Connect(Controller), 0);
        const int32_t input[3] = {0, 1, 100};
        ASSERT_EQ(bus.Read(input), -6);
        reused = open("/dev/null", O_RDONLY);  // likely takes the freed descriptor number
        ASSERT_GE(reused, 0);
        EXPECT_EQ(bus.Close(), 0);
    }  // and the destructor
    // F_GETFD returns -1 only for a descriptor that is no longer open.
    EXPECT_NE(fcntl(reused, F_GETFD), -1) << "someone else's descriptor was closed";
    close(reused);
}
}  // namespace
