// The closed-loop runner: a simulated run leaves the user's files alone and gives the devices,
// the clocks and the logs back when it ends.
#include "Clock.h"
#include "Globals.h"
#include "LOGClass.h"
#include "NET.h"
#include "Regelkreis.h"
#include "SessionCsv.h"
#include "TestSupport.h"
#include <ctime>
#include <dirent.h>
#include <string>
#include <vector>

namespace {
std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (!dir) return names;
    while (dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    closedir(dir);
    return names;
}

class RegelkreisTest : public ScratchDirTest {};

// A whole session (start, charging, end with summary) and minutes of energy records in closed
// loop write no log and no session export.
TEST_F(RegelkreisTest, SimulatedSessionWritesNoFiles) {
    Anlagenmodell plant;
    plant.solarW = [](int64_t) { return 8000.0; };
    plant.houseW = [](int64_t) { return 800.0; };
    plant.PlugIn();
    cRegelung parameter;
    parameter.nurSonne = true;
    {
        Regelkreis loop(plant, parameter);
        for (int run = 0; run < 150; ++run) loop.Lauf();
        EXPECT_GT(plant.Sums().carWh, 0);
        EXPECT_EQ(Session.status, 2);
        plant.Unplug();
        loop.Lauf();
        EXPECT_EQ(Session.status, 5);  // ended and summed up: the summary was due here
        EXPECT_GE(Session.geladeneW, 1);
    }
    EXPECT_EQ(FilesHere(), std::vector<std::string>{});
}

// Quiet silences every log and the session export; loud again, they write.
TEST_F(RegelkreisTest, QuietLogWriterWritesNothing) {
    const bool before = LOGClass::Quiet(true);
    EXPECT_FALSE(before);
    clogg.LogEntry("e");
    clogg.LogEntryError("f");
    clogg.LogEntrySession("s");
    clogg.LogEntryEnergy("Solar: 1");
    EXPECT_TRUE(SessionCsv().Append(SessionCsv::Zeile()));
    EXPECT_EQ(FilesHere(), std::vector<std::string>{});
    EXPECT_TRUE(LOGClass::Quiet(false));
    clogg.LogEntry("e");
    EXPECT_TRUE(SessionCsv().Append(SessionCsv::Zeile()));
    EXPECT_EQ(ReadFileLines("Event.log").size(), 1u);
    EXPECT_TRUE(FileExists("Sessions.csv"));
}

// While it runs the model's time is the program's time; afterwards the system clocks, the real
// devices and the loud logs are back.
TEST_F(RegelkreisTest, GivesClocksDevicesAndLogsBack) {
    Anlagenmodell plant;
    {
        Regelkreis loop(plant, cRegelung());
        EXPECT_EQ(NET::plant, &plant);
        EXPECT_TRUE(LOGClass::IsQuiet());
        for (int run = 0; run < 5; ++run) loop.Lauf();
        EXPECT_EQ(Clock::Now(), Regelkreis::kStartWall + 10);
        EXPECT_EQ(Clock::MonoMs(), Regelkreis::kStartMono + 10000);
    }
    EXPECT_EQ(NET::plant, nullptr);
    EXPECT_FALSE(LOGClass::IsQuiet());
    EXPECT_NEAR(Clock::Now(), std::time(nullptr), 2);
}
}  // namespace
