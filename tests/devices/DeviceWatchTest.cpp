// Which devices are tried, and what Error.log says about devices that go away, stay away and
// come back: steps of a controllable clock, as the measurement cycle makes them every 2 s.
#include "Clock.h"
#include "DeviceWatch.h"
#include "Globals.h"
#include "NET.h"
#include "KebaPeer.h"
#include "OrventoFrame.h"
#include "TestSupport.h"

namespace {
// Error.log without its time stamps ("dd-mm-YYYY HH:MM ").
std::vector<std::string> Errors() {
    std::vector<std::string> lines = ReadFileLines("Error.log");
    for (std::string& line : lines) line = line.substr(17);
    return lines;
}

class DeviceWatchTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        Clock::SetForTesting([this] { return now; });
    }
    // One attempt of a due device, as a client makes it; false when it was not due.
    bool Attempt(DeviceWatch& watch, bool answers) {
        if (!watch.Due("127.0.0.9")) return false;
        if (answers) watch.Answered();
        else watch.Failed("S10 connect Fehler");
        return true;
    }
    int32_t now = 1700000000 - 1700000000 % 86400 + 14 * 3600 + 2 * 60;  // 14:02 UTC
};

TEST_F(DeviceWatchTest, AbsentAfterTwoFailuresThenTriedEveryTenSeconds) {
    DeviceWatch watch("S10");
    const struct {
        int32_t advance;  // s before the step
        bool answers;
        bool tried;
        bool absentAfter;
    } steps[] = {
        {0, false, true, false},  // one miss: may be a lost packet
        {2, true, true, false},   // and it answers again: nothing logged
        {2, false, true, false},
        {2, false, true, true},   // the second miss in a row: absent
        {2, false, false, true},  {2, false, false, true}, {2, false, false, true},
        {2, false, false, true},
        {2, false, true, true},   // 10 s after the last try: a probe
        {2, true, false, true},   // not due yet, whatever it would say
        {8, true, true, false},   // the next probe finds it
        {2, false, true, false},  // tried every cycle again
    };
    int n = 0;
    for (const auto& step : steps) {
        now += step.advance;
        EXPECT_EQ(Attempt(watch, step.answers), step.tried) << "step " << n;
        EXPECT_EQ(watch.IsAbsent(), step.absentAfter) << "step " << n;
        ++n;
    }
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "S10 127.0.0.9 keine Antwort (S10 connect Fehler)",
                            "S10 127.0.0.9 antwortet wieder"}));
}

// Two devices away for hours: one line each when they go, then one summary line an hour for
// both together (written at the first probe that finds it due, the storage system's), one
// line each when they come back.
TEST_F(DeviceWatchTest, AbsentDevicesShareOneSummaryLineAnHour) {
    DeviceWatch storage("S10"), station("KEBA P30");
    const int32_t start = now;
    int minuteLines = -1;
    for (int cycle = 0; cycle < 3 * 1800 + 10; ++cycle) {  // three hours of 2 s cycles
        if (storage.Due("127.0.0.2")) storage.Failed("S10 connect Fehler");
        if (station.Due("127.0.0.3")) station.Failed("UDP Recieve nichts Empfangen");
        if (now - start == 60) minuteLines = int(Errors().size());
        now += 2;
    }
    EXPECT_EQ(minuteLines, 2);
    now += 10;
    ASSERT_TRUE(storage.Due("127.0.0.2"));
    storage.Answered();
    ASSERT_TRUE(station.Due("127.0.0.3"));
    station.Answered();
    const std::vector<std::string> expected{
        "S10 127.0.0.2 keine Antwort (S10 connect Fehler)",
        "KEBA P30 127.0.0.3 keine Antwort (UDP Recieve nichts Empfangen)",
        "S10 127.0.0.2 seit 14:02 ohne Antwort, 362 Versuche; KEBA P30 127.0.0.3 seit 14:02 "
        "ohne Antwort, 361 Versuche",
        "S10 127.0.0.2 seit 14:02 ohne Antwort, 722 Versuche; KEBA P30 127.0.0.3 seit 14:02 "
        "ohne Antwort, 721 Versuche",
        "S10 127.0.0.2 seit 14:02 ohne Antwort, 1082 Versuche; KEBA P30 127.0.0.3 seit 14:02 "
        "ohne Antwort, 1081 Versuche",
        "S10 127.0.0.2 antwortet wieder",
        "KEBA P30 127.0.0.3 antwortet wieder"};
    EXPECT_EQ(Errors(), expected);
}

// Through the facade, as the cycle reads: an absent storage system (connection refused) and a
// silent station write two lines in the first minute, and the cycles in between send nothing.
TEST_F(DeviceWatchTest, AnAbsentStationAndStorageSystemWriteTwoLinesInTheFirstMinute) {
    KebaPeer silent(40, [](const std::string&) -> std::optional<std::string> { return {}; });
    ASSERT_TRUE(silent.Ready());
    const std::string storage = PeerAddress(41);  // nothing listens there: refused at once
    NET net;
    for (int cycle = 0; cycle < 30; ++cycle) {
        net.ReadSolar("S10 E3DC", wxString(storage));
        net.ReadWallbox("KEBA P30", wxString(silent.address));
        now += 2;
    }
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "S10 " + storage + " keine Antwort (S10 connect Fehler)");
    EXPECT_EQ(errors[1], "KEBA P30 " + silent.address +
                             " keine Antwort (UDP Recieve nichts Empfangen)");
    // Two tries of the first request, one of the second, then a probe every 10 s.
    EXPECT_EQ(silent.Received().size(), 2u + 1u + 5u);
    EXPECT_EQ(Solar.Status, DeviceWatch::Absent);
}
}  // namespace
