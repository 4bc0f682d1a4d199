// Which devices are tried, and what Error.log says about devices that go away, stay away and
// come back: steps of a controllable clock, as the measurement cycle makes them every 2 s.
#include "Clock.h"
#include "DeviceWatch.h"
#include "Globals.h"
#include "NET.h"
#include "KebaPeer.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <ctime>
#include <sstream>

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
// ---- a device that comes and goes -------------------------------------------------------

std::string HourMinute(int32_t seconds) {
    const time_t t = seconds;
    struct tm utc {};
    gmtime_r(&t, &utc);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &utc);
    return text;
}

// Answers one try in three for two hours: the first outage and its end get their lines, every
// later one only counts towards the hourly summary, which names the newest one's time.
TEST_F(DeviceWatchTest, ADeviceThatComesAndGoesWritesOneSummaryAnHour) {
    DeviceWatch watch("S10");
    std::vector<int32_t> outages;  // when each outage began, as the test sees it
    std::vector<int32_t> summaries;
    bool wasAbsent = false;
    size_t lines = 0;
    for (int attempt = 0, cycle = 0; cycle < (2 * 3600 + 600) / 2; ++cycle, now += 2) {
        if (watch.Due("127.0.0.9")) {
            if (attempt++ % 3 == 2) watch.Answered();
            else watch.Failed("S10 connect Fehler");
        }
        if (watch.IsAbsent() && !wasAbsent) outages.push_back(now);
        wasAbsent = watch.IsAbsent();
        const size_t grown = Errors().size();
        if (grown != lines && lines >= 2) summaries.push_back(now);
        lines = grown;
    }
    ASSERT_GT(outages.size(), 400u) << "about 500 lines without the quiet log";
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "S10 127.0.0.9 keine Antwort (S10 connect Fehler)");
    EXPECT_EQ(errors[1], "S10 127.0.0.9 antwortet wieder");
    ASSERT_EQ(summaries.size(), 2u);
    int32_t from = outages[0];
    for (size_t k = 0; k < 2; ++k) {
        std::vector<int32_t> within;
        for (int32_t t : outages)
            if (t > from && t <= summaries[k]) within.push_back(t);
        ASSERT_FALSE(within.empty());
        EXPECT_EQ(errors[2 + k], "S10 127.0.0.9 " + std::to_string(within.size()) +
                                     " Ausfälle, zuletzt " + HourMinute(within.back()));
        from = summaries[k];
    }
}

// Phases of a device's life, each a stretch of 2 s cycles in which it answers or not, and the
// Error.log lines after all of them.
TEST_F(DeviceWatchTest, TenMinutesOfAnswersStartAfreshAndATellingOutageGetsItsEnd) {
    DeviceWatch watch("S10");
    const auto phase = [&](int seconds, bool answers) {
        for (int32_t end = now + seconds; now < end; now += 2) Attempt(watch, answers);
    };
    phase(4, false);    // 14:02 gone: its line
    phase(540, true);   // back after a probe: its line; answers 9 min
    phase(4, false);    // 14:11 gone again, within the quiet: counted
    phase(612, true);   // back (not logged), then answers 10 min: afresh
    phase(4, false);    // 14:21 gone: its line again
    phase(20, true);    // and back: its line
    phase(2440, true);  // the summary at 15:02 tells the counted one
    phase(4, false);    // 15:02 gone: its line (afresh long since)
    phase(20, true);    // back at once
    phase(4, false);    // gone again, counted; and stays away
    const int32_t away = now - 4;
    phase(2 * 3600 + 60, false);  // the 16:02 summary counts it, the 17:02 one tells it as lasting
    phase(20, true);              // so its end gets a line
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 10u);
    const std::string gone = "S10 127.0.0.9 keine Antwort (S10 connect Fehler)";
    const std::string back = "S10 127.0.0.9 antwortet wieder";
    EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + 5),
              (std::vector<std::string>{gone, back, gone, back, "S10 127.0.0.9 1 Ausfall, "
                                                                 "zuletzt 14:11"}));
    EXPECT_EQ(errors[5], gone);
    EXPECT_EQ(errors[6], back);
    EXPECT_EQ(errors[7], "S10 127.0.0.9 1 Ausfall, zuletzt " + HourMinute(away));
    EXPECT_EQ(errors[8].rfind("S10 127.0.0.9 seit " + HourMinute(away) + " ohne Antwort, ", 0),
              0u) << errors[8];
    EXPECT_EQ(errors[9], back);
}

// Every duration counts on the monotonic clock: a wall clock set back by a day (a Pi setting
// its time after boot) neither stops the probes nor brings a summary early.
TEST_F(DeviceWatchTest, ProbesFollowTheMonotonicClockWhateverTheWallClockDoes) {
    int64_t mono = 5000000;
    Clock::SetMonoForTesting([&mono] { return mono; });
    DeviceWatch watch("S10");
    const struct {
        int64_t monoAdvanceMs;
        int32_t wallAdvanceS;
        bool tried;
    } steps[] = {
        {0, 0, true}, {2000, 2, true},  // absent now
        {2000, -86400, false},          // the wall clock jumps back: still 10 s between probes
        {8000, 8, true},
        {2000, 86400 * 2, false},       // and forward: no probe before its time
        {6000, 6, false},
        {2000, 2, true},
    };
    for (size_t n = 0; n < std::size(steps); ++n) {
        mono += steps[n].monoAdvanceMs;
        now += steps[n].wallAdvanceS;
        EXPECT_EQ(Attempt(watch, false), steps[n].tried) << "step " << n;
    }
    Clock::SetMonoForTesting({});
    EXPECT_EQ(Errors().size(), 1u);
}

// ---- one device, one watch ---------------------------------------------------------------

// The same address in other spellings is the same device: the watch stays on it (absent,
// tried every 10 s) instead of starting afresh with a full wait at every call.
TEST_F(DeviceWatchTest, OneDeviceUnderTwoSpellingsIsWatchedOnce) {
    DeviceWatch watch("S10");
    const char* spellings[] = {"127.0.0.2", "127.000.000.002", " 127.0.0.002 "};
    int tried = 0;
    for (int cycle = 0; cycle < 30; ++cycle, now += 2)
        for (const char* address : spellings)
            if (watch.Due(address)) {
                ++tried;
                watch.Failed("S10 connect Fehler");
            }
    EXPECT_EQ(tried, 2 + 5) << "two tries, then a probe every 10 s";
    EXPECT_EQ(Errors(), std::vector<std::string>{"S10 127.0.0.2 keine Antwort (S10 connect "
                                                 "Fehler)"});
    // Another device is another matter.
    EXPECT_TRUE(watch.Due("127.0.0.20"));
    EXPECT_FALSE(watch.IsAbsent());
}

std::string Padded(const std::string& address) {
    std::string padded, part;
    std::istringstream parts(address);
    while (std::getline(parts, part, '.')) {
        if (!padded.empty()) padded += '.';
        padded += std::string(3 - part.size(), '0') + part;
    }
    return padded;
}

// Through the facade, as the cycle reads two roles that name the storage system each its own
// way: one line in the first minute, and the cycles in between skip it.
TEST_F(DeviceWatchTest, TwoRolesNamingOneStorageSystemDifferentlyShareItsWatch) {
    const std::string storage = PeerAddress(42);  // nothing listens there: refused at once
    NET net;
    int skipped = 0;
    for (int cycle = 0; cycle < 30; ++cycle, now += 2) {
        skipped += net.ReadSolar("S10 E3DC", wxString(storage)) == DeviceWatch::Absent;
        skipped += net.ReadHaus("S10 E3DC", wxString(Padded(storage))) == DeviceWatch::Absent;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{"S10 " + storage +
                                                 " keine Antwort (S10 connect Fehler)"});
    EXPECT_EQ(skipped, 60 - 2 - 5);
}
}  // namespace
