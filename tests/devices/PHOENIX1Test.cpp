// Phoenix Contact controller client against the simulated controller: read table, writes, codes.
#include "Globals.h"
#include "PHOENIX1.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"

namespace {
const char* const Controller = "127.0.0.51";
const char* const Nobody = "127.0.0.59";  // nothing listens here: connections are refused

// What the facade does before each read: 230 V everywhere, 1001 mA on the phases in use.
void PresetPhases(int phases) {
    WallboxV.Spannung1 = WallboxV.Spannung2 = WallboxV.Spannung3 = 230.0;
    WallboxV.Strom1 = 1001.0;
    WallboxV.Strom2 = phases > 1 ? 1001.0 : 0;
    WallboxV.Strom3 = phases > 2 ? 1001.0 : 0;
}

class PHOENIX1Test : public ScratchDirTest {
protected:
    SimulatorProcess sim{{"--phoenix", Controller, "--speed", "0"}};
    bool Set(const std::string& command) { return sim.Command("phoenix " + command) == "ok"; }
};

TEST_F(PHOENIX1Test, ReadFillsTheStationRecordByStateAndCoil) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* letter;  // raw register 100
        int coil;
        bool entsperrtBefore;
        int phases;
        int32_t plug;
        bool charging, verbunden;
        double maxcurrent, leistung;
        bool entsperrtAfter;
    } cases[] = {
        {"0x43", 1, true, 3, 8, true, true, 16000, 11040, true},    // C: 3 x 230 V x 16 A
        {"0x43", 1, true, 1, 8, true, true, 16000, 3680, true},     // one phase
        // The coil read in the same call decides, not the release of the previous read.
        {"0x43", 1, false, 3, 8, true, true, 16000, 11040, true},   // just enabled
        {"0x43", 0, true, 3, 8, true, true, 0, 0, false},           // just disabled
        {"0x42", 1, true, 3, 5, false, true, 0, 0, false},          // B: not charging
        {"0x41", 1, true, 3, 4, false, false, 0, 0, false},         // A: no car
        {"0x44", 1, true, 3, 7, true, true, 16000, 11040, true},    // D: plug state kept
    };
    for (const Case& c : cases) {
        ResetGlobals();
        WallboxV.plug = 7;
        WallboxV.charging = WallboxV.AutoVerbunden = true;  // as a previous read left them
        WallboxV.entsperrt = c.entsperrtBefore;
        PresetPhases(c.phases);
        ASSERT_TRUE(Set(std::string("reg input 100 ") + c.letter));
        ASSERT_TRUE(Set("pwm 16"));
        ASSERT_TRUE(Set("cable 20"));
        ASSERT_TRUE(Set("enable " + std::to_string(c.coil)));
        PHOENIX1 controller;
        EXPECT_EQ(controller.ReadRegister(Controller), 0) << c.letter;
        EXPECT_EQ(WallboxV.State, 2) << c.letter;
        EXPECT_EQ(WallboxV.plug, c.plug) << c.letter;
        EXPECT_EQ(WallboxV.charging, c.charging) << c.letter;
        EXPECT_EQ(WallboxV.AutoVerbunden, c.verbunden) << c.letter;
        EXPECT_EQ(WallboxV.MaxcurrentHW, 20000) << c.letter;
        EXPECT_EQ(WallboxV.Maxcurrent, c.maxcurrent) << c.letter << " coil " << c.coil;
        EXPECT_EQ(WallboxV.actLeistung, c.leistung) << c.letter << " coil " << c.coil;
        EXPECT_EQ(WallboxV.entsperrt, c.entsperrtAfter) << c.letter << " coil " << c.coil;
    }
    // The four reads in their order, each a fresh frame with quantity count x factor.
    ResetGlobals();
    ASSERT_EQ(sim.Command("phoenix frames").substr(0, 2), "ok");
    PHOENIX1 controller;
    ASSERT_EQ(controller.ReadRegister(Controller), 0);
    EXPECT_EQ(sim.Command("phoenix frames"),
              "ok 000100000006B40400640002 000100000006B40400650002 "
              "000100000006B403012C0002 000100000006B40101900001");
}

// A read that fails after the connection counts down from the status table's codes: the first
// read's failure r gives r - 10 ("timeout1" for no answer), the second r - 20, the third
// r - 30; the fourth its own code, -38 for no answer.
TEST_F(PHOENIX1Test, AFailedReadGivesItsStepOffset) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* fault;
        int32_t code;
    } cases[] = {
        {"noanswer addr 100", -18}, {"close addr 100", -16},      {"exception addr 100", -17},
        {"close addr 101", -26},    {"exception addr 101", -27}, {"noanswer addr 300", -38},
        {"short addr 300", -37},    {"noanswer addr 400", -38},  {"exception addr 400", -7},
        {"close addr 400", -6},
    };
    for (const Case& c : cases) {
        DeviceWatch::ResetAll();  // each case on a controller that answered until now
        ASSERT_TRUE(Set(std::string("fault ") + c.fault));
        WallboxV.entsperrt = true;
        PHOENIX1 controller;
        EXPECT_EQ(controller.ReadRegister(Controller), c.code) << c.fault;
        ASSERT_TRUE(Set("fault none"));
    }
}

TEST_F(PHOENIX1Test, NoConnectionIsStoredAndReturned) {
    PHOENIX1 controller;
    EXPECT_EQ(controller.ReadRegister(Nobody), -8);
    EXPECT_EQ(WallboxV.Status, -8);
    EXPECT_EQ(ModbusErrcount, 2);  // two Connect calls of two attempts each
    WallboxV.Status = 0;
    EXPECT_EQ(controller.WriteRegister(Nobody, "disable"), 32);
    EXPECT_EQ(WallboxV.Status, -8);
    EXPECT_EQ(ModbusErrcount, 4);
}

TEST_F(PHOENIX1Test, CommandsBecomeTheirWriteFrames) {
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* command;
        const char* frames;  // what reaches the controller
        const char* state;   // part of its status afterwards
    } cases[] = {
        {"enable", "ok 000100000006B4050190FF00", "enable 1"},
        {"disable", "ok 000100000006B40501900000", "enable 0"},
        {"freigeben 6000", "ok 000100000006B406012C0006", "pwm 6"},
        {"freigeben 16999", "ok 000100000006B406012C0010", "pwm 16"},
        {"freigeben6000", "ok 000100000006B406012C0000", "pwm 0"},  // "6" went with the keyword
        {"freigeben 32000", "ok 000100000006B406012C0020", "pwm 32"},
        {"freigeben -6000", "ok 000100000006B406012C0000", "pwm 0"},  // never wraps to 250 A
        {"freigeben 9000", "ok 000100000006B406012C0009", "pwm 9"},
        {"freigeben", "ok", "pwm 9"},  // nothing to write: the setting stays
        {"freigeben ", "ok", "pwm 9"},
        {"Anzeige Sonne?", "ok", "pwm 9"},
    };
    for (const Case& c : cases) {
        PHOENIX1 controller;
        EXPECT_EQ(controller.WriteRegister(Controller, c.command), 0) << c.command;
        EXPECT_EQ(sim.Command("phoenix frames"), c.frames) << c.command;
        EXPECT_NE(sim.Command("phoenix status").find(c.state), std::string::npos) << c.command;
    }
}

TEST_F(PHOENIX1Test, ReleaseRemembersTheUsersCurrent) {
    ASSERT_TRUE(sim.ready());
    PHOENIX1 controller;
    ASSERT_EQ(controller.WriteRegister(Controller, "freigeben 7500"), 0);
    EXPECT_EQ(WallboxV.MaxcurrentUser, 7500);
}

// The first read after "enable" shows the power the car draws: solar-only control counts it
// into the surplus, and would otherwise see that much less and disable again.
TEST_F(PHOENIX1Test, TheFirstReadAfterEnableShowsThePower) {
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(Set("car plugged"));
    PHOENIX1 controller;
    ASSERT_EQ(controller.WriteRegister(Controller, "freigeben 10000"), 0);
    PresetPhases(3);
    ASSERT_EQ(controller.ReadRegister(Controller), 0);
    ASSERT_FALSE(WallboxV.entsperrt);
    ASSERT_EQ(controller.WriteRegister(Controller, "enable"), 0);
    PresetPhases(3);
    ASSERT_EQ(controller.ReadRegister(Controller), 0);
    EXPECT_TRUE(WallboxV.charging);
    EXPECT_TRUE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.Maxcurrent, 10000);
    EXPECT_EQ(WallboxV.actLeistung, 6900);
    EXPECT_NE(sim.Command("phoenix status").find("power 6900"), std::string::npos);
    // And the first read after "disable" shows none.
    ASSERT_EQ(controller.WriteRegister(Controller, "disable"), 0);
    PresetPhases(3);
    ASSERT_EQ(controller.ReadRegister(Controller), 0);
    EXPECT_EQ(WallboxV.actLeistung, 0);
}

// Without an answer for the coil the release known before the read stands in.
TEST_F(PHOENIX1Test, AMissingCoilLeavesTheLastKnownRelease) {
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(Set("car plugged") && Set("pwm 16") && Set("enable 1"));
    for (const bool before : {true, false}) {
        DeviceWatch::ResetAll();
        WallboxV.entsperrt = before;
        PresetPhases(1);
        ASSERT_TRUE(Set("fault exception addr 400"));
        PHOENIX1 controller;
        EXPECT_EQ(controller.ReadRegister(Controller), -7);
        EXPECT_EQ(WallboxV.actLeistung, before ? 3680 : 0) << before;
        EXPECT_EQ(WallboxV.entsperrt, before);
        ASSERT_TRUE(Set("fault none"));
    }
}
}  // namespace
