// E3/DC S10 reader against the simulated storage system: frames, decoding, errors, throttling.
#include "Clock.h"
#include "Globals.h"
#include "S10E3DC.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <cstdio>

namespace {
const char* const Storage = "127.0.0.41";
const char* const Nobody = "127.0.0.49";  // nothing listens here: connections are refused

std::string LastErrorLine() {
    const auto lines = ReadFileLines("Error.log");
    return lines.empty() ? "" : lines.back().substr(17);  // after "dd-mm-YYYY HH:MM "
}

// The line that says the storage system at address went away, with the cause of the failure.
std::string GoneLine(const std::string& address, const std::string& cause) {
    return "S10 " + address + " keine Antwort (" + cause + ")";
}

// Marks the records so that a value the reader must not touch is recognised.
void PresetRecords() {
    Solar.Leistung = Haus.Leistung = Speicher.Leistung = Netz.Leistung = 12345;
    Solar.BatterySOC = Solar.Notstrom = 77;
    Solar.Modell = Solar.Firmware = "before";
    Solar.Status = Haus.Status = Speicher.Status = Netz.Status = WR.Status = -9;
}

class S10E3DCTest : public ScratchDirTest {
protected:
    SimulatorProcess sim{{"--s10", Storage, "--speed", "0", "--set", "plant solar 4210", "--set",
                          "plant house 640", "--set", "plant battery 1500", "--set",
                          "plant soc 85", "--set", "plant notstrom 2"}};
    S10E3DC reader;
};

TEST_F(S10E3DCTest, OneConnectionCarriesTheEightRequestsAndAllValuesArrive) {
    ASSERT_TRUE(sim.ready());
    PresetRecords();
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), 0);
    // Register number minus 1, unit 9, function 3, transaction 0; counts 2, 1 and 16.
    EXPECT_EQ(sim.Command("s10 frames"),
              "ok 00000000000609039C830002 00000000000609039C870002 "
              "00000000000609039C850002 00000000000609039C890002 "
              "00000000000609039C930001 00000000000609039C920001 "
              "00000000000609039C530010 00000000000609039C730010");
    EXPECT_EQ(Solar.Leistung, 4210);
    EXPECT_EQ(Haus.Leistung, 640);
    EXPECT_EQ(Speicher.Leistung, 1500);
    EXPECT_EQ(Netz.Leistung, 640 + 1500 - 4210);  // fed into the grid: negative
    EXPECT_EQ(Solar.BatterySOC, 85);
    EXPECT_EQ(Solar.Notstrom, 2);
    EXPECT_EQ(Solar.Modell, "S10 E AIO Pro");  // the NUL padding is cut off
    EXPECT_EQ(Solar.Firmware, "S10_2024_04");
    for (int32_t status : {Solar.Status, Haus.Status, Speicher.Status, Netz.Status, WR.Status})
        EXPECT_EQ(status, 0);
    EXPECT_FALSE(FileExists("Error.log"));
}

TEST_F(S10E3DCTest, RegisterTextHasNoEffect) {
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(reader.ReadRegister(Storage, "40074"), 0);
    const std::string first = sim.Command("s10 frames");
    EXPECT_EQ(reader.ReadRegister(Storage, "nonsense"), 0);
    EXPECT_EQ(sim.Command("s10 frames"), first);
    EXPECT_EQ(Solar.Leistung, 4210);
}

TEST_F(S10E3DCTest, DecodesSignedPowersAndLowBytes) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* reg;  // wire address: register number minus 1
        const char* raw;
        int32_t expected;
        double* power;
        int32_t* low;
    } cases[] = {
        {"40067", "0xFF38", -200, &Solar.Leistung, nullptr},
        {"40067", "0x7FFF", 32767, &Solar.Leistung, nullptr},
        {"40067", "0x8000", -32768, &Solar.Leistung, nullptr},
        {"40071", "0xFFFF", -1, &Haus.Leistung, nullptr},
        {"40082", "0x0155", 85, nullptr, &Solar.BatterySOC},  // only the low byte
        {"40083", "0x0201", 1, nullptr, &Solar.Notstrom},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sim.Command(std::string("s10 reg holding ") + c.reg + " " + c.raw), "ok");
        ASSERT_EQ(reader.ReadRegister(Storage, "40068"), 0) << c.raw;
        const double decoded = c.power ? *c.power : *c.low;
        EXPECT_EQ(decoded, c.expected) << c.reg << " " << c.raw;
        ASSERT_EQ(sim.Command(std::string("s10 reg holding ") + c.reg + " clear"), "ok");
    }
}

TEST_F(S10E3DCTest, EachFailureGivesItsCodeAndTextAndLeavesTheValues) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* fault;
        int32_t code;
        const char* text;
    } cases[] = {
        {"noanswer", -8, "S10 select Fehler"},
        {"close", -6, "S10 Keine Daten empfangen"},
        {"short", -7, "S10 Antwort zu kurz"},
        {"exception", -7, "S10 Fehlerbyte in \xC3\x9C" "bertragung gesetzt"},
        {"shorter", -7, "S10 falsche L\xC3\xA4nge"},  // 12 bytes for two registers
        {"longer", -7, "S10 falsche L\xC3\xA4nge"},   // 14 bytes
        {"slow 600", -8, "S10 select Fehler"},
        {"refuse", -3, "S10 connect Fehler"},
        {"blackhole", -3, "S10 connect Fehler"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sim.Command(std::string("s10 fault ") + c.fault), "ok");
        std::remove("Error.log");
        DeviceWatch::ResetAll();
        PresetRecords();
        // The second failure in a row is the one that says the device has gone.
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), c.code) << c.fault;
        EXPECT_FALSE(FileExists("Error.log")) << c.fault;
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), c.code) << c.fault;
        EXPECT_EQ(LastErrorLine(), GoneLine(Storage, c.text)) << c.fault;
        EXPECT_EQ(reader.ErrCount, 2) << c.fault;
        reader.ErrCount = 0;
        EXPECT_EQ(Solar.Leistung, 12345) << c.fault;
        EXPECT_EQ(Solar.BatterySOC, 77) << c.fault;
        EXPECT_EQ(Solar.Modell, "before") << c.fault;
        ASSERT_EQ(sim.Command("s10 fault none"), "ok");
    }
}

TEST_F(S10E3DCTest, AnswersInSeveralSegmentsOrSlightlyLateAreRead) {
    ASSERT_TRUE(sim.ready());
    for (const char* fault : {"split 5", "slow 20"}) {
        ASSERT_EQ(sim.Command(std::string("s10 fault ") + fault), "ok");
        PresetRecords();
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), 0) << fault;
        EXPECT_EQ(Solar.Modell, "S10 E AIO Pro") << fault;
    }
}

TEST_F(S10E3DCTest, FailureInStepFourKeepsTheStatusesAlreadySetAndNoValue) {
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(sim.Command("s10 fault exception addr 40083"), "ok");  // emergency-power state
    PresetRecords();
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -7);
    for (int32_t status : {Solar.Status, Haus.Status, Speicher.Status, Netz.Status})
        EXPECT_EQ(status, 0);
    EXPECT_EQ(WR.Status, -9);
    for (double power : {Solar.Leistung, Haus.Leistung, Speicher.Leistung, Netz.Leistung})
        EXPECT_EQ(power, 12345);
    EXPECT_EQ(reader.ErrCount, 1);
    EXPECT_FALSE(FileExists("Error.log"));
}

// Absent: one line when it goes, nothing while it stays away (tried every 10 s only, no
// traffic in between), one line when it answers again.
TEST_F(S10E3DCTest, AnAbsentStorageSystemIsLoggedOnceAndTriedLessOften) {
    ASSERT_TRUE(sim.ready());
    int32_t now = 1700000000;
    Clock::SetForTesting([&now] { return now; });
    ASSERT_EQ(sim.Command("s10 fault refuse"), "ok");
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -3);
    now += 2;
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -3);
    EXPECT_EQ(ReadFileLines("Error.log").size(), 1u);
    EXPECT_EQ(LastErrorLine(), GoneLine(Storage, "S10 connect Fehler"));
    ASSERT_EQ(sim.Command("s10 fault none"), "ok");
    ASSERT_EQ(sim.Command("s10 frames").substr(0, 2), "ok");
    for (int cycle = 0; cycle < 4; ++cycle) {
        now += 2;
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), DeviceWatch::Absent);
        EXPECT_EQ(Solar.Status, DeviceWatch::Absent);
        EXPECT_EQ(Netz.Status, DeviceWatch::Absent);
    }
    EXPECT_EQ(sim.Command("s10 frames"), "ok");  // not one request meanwhile
    now += 2;  // 10 s after the last try
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), 0);
    EXPECT_EQ(ReadFileLines("Error.log").size(), 2u);
    EXPECT_EQ(LastErrorLine(), std::string("S10 ") + Storage + " antwortet wieder");
}

// One missed read on a busy network is no absence: it is tried again in the next cycle, and
// failures between good reads stay out of the log.
TEST_F(S10E3DCTest, SingleFailuresBetweenGoodReadsStayQuiet) {
    ASSERT_TRUE(sim.ready());
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(sim.Command("s10 fault noanswer times 1"), "ok");
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -8);
        EXPECT_EQ(reader.ReadRegister(Storage, "40068"), 0);
        EXPECT_EQ(reader.ErrCount, 0);
    }
    EXPECT_FALSE(FileExists("Error.log"));
}

// A storage system that answered its last read may take one TCP retransmission (300 ms) per
// answer; one that missed its last read gets the shorter wait, so it stops holding the cycle.
TEST_F(S10E3DCTest, OnlyAStorageSystemThatAnsweredGetsTheLongWait) {
    ASSERT_TRUE(sim.ready());
    ASSERT_EQ(sim.Command("s10 delay 300"), "ok");
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), 0);
    EXPECT_EQ(Solar.Modell, "S10 E AIO Pro");
    ASSERT_EQ(sim.Command("s10 fault noanswer times 1"), "ok");
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -8);
    EXPECT_EQ(reader.ReadRegister(Storage, "40068"), -8);  // 300 ms is beyond the short wait
    EXPECT_TRUE(reader.watch.IsAbsent());
}

TEST_F(S10E3DCTest, AnAddressThatDoesNotParseIsNoConnection) {
    EXPECT_EQ(reader.ReadRegister("192.168.1", "40068"), -3);
    EXPECT_EQ(reader.ReadRegister("192.168.1", "40068"), -3);
    EXPECT_EQ(LastErrorLine(), GoneLine("192.168.1", "S10 connect Fehler"));
}
}  // namespace
