// Appending to the logs: an entry never touches the lines before it, whatever interrupts it, and
// the readers skip what a crash can leave behind.
#include "Clock.h"
#include "EnergyLog.h"
#include "Globals.h"
#include "LogView.h"
#include "TestSupport.h"
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const char kMessage[] = "Solar: 4210 Netz: -2070 Batterie: 1500 Haus: 640 Wallbox_P: 0 Wallbox_Rel: 0";

long long WrittenByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    DIR* d = opendir(".");
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    if (d) closedir(d);
    return names;
}

std::vector<EnergySample> Samples(const char* file) {
    std::vector<EnergySample> all;
    EXPECT_TRUE(ReadEnergyLogFile(file, [&](const EnergySample& s) { all.push_back(s); }));
    return all;
}

class LogAppendTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        Clock::SetForTesting([] { return 1796521025; });  // 06-12-2026 01:37:05 UTC
    }
};
}  // namespace

TEST_F(LogAppendTest, AnEntryWritesItsLineOnlyWhateverTheLogsLength) {
    std::string year;
    for (int i = 0; i < 20000; ++i) year += std::string("06-12-2026 01:36:05 ") + kMessage + "\n";
    WriteFileBytes("Energy.log", year);
    struct stat before {};
    ASSERT_EQ(::stat("Energy.log", &before), 0);
    const long long written = WrittenByThisProcess();
    clogg.LogEntryEnergy(kMessage);
    const long long cost = WrittenByThisProcess() - written;
    struct stat after {};
    ASSERT_EQ(::stat("Energy.log", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced instead of appended to";
    EXPECT_GE(cost, 20 + long(sizeof kMessage));
    EXPECT_LT(cost, 4096) << "an entry must not write the old lines again";
    const std::string now = ReadFileBytes("Energy.log");
    EXPECT_EQ(now.substr(0, year.size()), year);
    EXPECT_EQ(now.substr(year.size()), std::string("06-12-2026 01:37:05 ") + kMessage + "\n");
}

TEST_F(LogAppendTest, ATornLastLineIsClosedAndSkippedByTheReaders) {
    const std::string good = std::string("06-12-2026 01:36:05 ") + kMessage;
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"cut in the values", "06-12-2026 01:36:59 Solar: 42 Netz: -1 Batt"},
        {"cut in the charging power",
         "06-12-2026 01:36:59 Solar: 42 Netz: -1 Batterie: 0 Haus: 5 Wallbox_P: 11"},
        {"cut in the stamp", "06-12-20"},
        {"zeros after a power cut", std::string(37, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Energy.log", good + "\n" + c.tail);
        clogg.LogEntryEnergy("Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: 11 Wallbox_Rel: 0");
        EXPECT_EQ(ReadFileBytes("Energy.log"),
                  good + "\n" + c.tail +
                      "\n06-12-2026 01:37:05 Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: "
                      "11 Wallbox_Rel: 0\n");
        const std::vector<EnergySample> read = Samples("Energy.log");
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].solar, 4210);
        EXPECT_EQ(read[1].solar, 7);
        EXPECT_EQ(read[1].wallbox, 11);
    }
}

TEST_F(LogAppendTest, LogViewerSkipsZerosAndATornLetterSpoilsOnlyItsOwnLine) {
    WriteFileBytes("Session.log", "01-02-2026 09:00 \xC3\x96kobilanz: 100 %\n"
                                  "01-02-2026 09:01 Session beendet \xC3\n"  // torn in the Ä
                                  + std::string(12, '\0') + "\n"
                                  "01-02-2026 09:02 Gr\xC3\xBC\xC3\x9F" "e\n");
    EXPECT_EQ(LogViewText(ReadFileBytes("Session.log")),
              wxString::FromUTF8("01-02-2026 09:00 Ökobilanz: 100 %\n"
                                 "01-02-2026 09:01 Session beendet \xC3\x83\n"
                                 "01-02-2026 09:02 Grüße\n"));
}

// Kills a writing process at random moments, many times: every line that was in the log before
// a run is still there byte for byte, every line after it is a whole entry (the last one may be
// torn), and no temporary file is ever left behind.
TEST_F(LogAppendTest, KilledWhileAppendingLosesNothingWrittenBefore) {
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> pause(0, 4000);  // microseconds until the kill
    const std::string stamp = "06-12-2026 01:37:05 ";
    for (int run = 0; run < 60; ++run) {
        const std::string before = ReadFileBytes("Energy.log");
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Says when its first entry is written, so that the kill falls among its appends
            // however slowly a fresh process gets going (an emulated processor translates
            // every new code path first, which takes milliseconds).
            // Bounded: a child that is not killed in time ends by itself.
            close(started[0]);
            clogg.LogEntryEnergy(kMessage);
            if (write(started[1], "w", 1) != 1) _exit(1);
            for (int k = 0; k < 200000; ++k) clogg.LogEntryEnergy(kMessage);
            _exit(0);
        }
        close(started[1]);
        pollfd ready{started[0], POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 5000), 1) << "run " << run;
        close(started[0]);
        usleep(useconds_t(pause(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        const std::string after = ReadFileBytes("Energy.log");
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << "run " << run;
        // Whole entries, or one cut short by a kill (which the next entry closes).
        for (const std::string& line : ReadFileLines("Energy.log"))
            ASSERT_EQ((stamp + kMessage).compare(0, line.size(), line), 0) << "run " << run;
        for (const std::string& name : FilesHere()) ASSERT_EQ(name, "Energy.log") << "run " << run;
    }
    // A cut line counts as a record only when it kept everything up to the charging power.
    size_t readable = 0;
    for (const std::string& line : ReadFileLines("Energy.log"))
        readable += line.find("Wallbox_P: 0") != std::string::npos;
    EXPECT_GT(readable, 100u) << "the children hardly got to write";
    EXPECT_EQ(Samples("Energy.log").size(), readable);
}

TEST_F(LogAppendTest, Utf16LogsReadLikeUtf8Ones) {
    const std::string utf8 = std::string("06-12-2026 01:36:05 ") + kMessage + "\r\n" +
                             "06-12-2026 01:37:05 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 "
                             "Wallbox_P: 5 Wallbox_Rel: 6\r\n";
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        std::string utf16 = little ? "\xFF\xFE" : "\xFE\xFF";
        for (char c : utf8) utf16 += little ? std::string{c, '\0'} : std::string{'\0', c};
        WriteFileBytes("Energy.log", utf16);
        const std::vector<EnergySample> read = Samples("Energy.log");
        WriteFileBytes("Energy.log", utf8);
        EXPECT_EQ(read, Samples("Energy.log"));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[1].wallbox, 5);
        EXPECT_EQ(LogViewText(utf16 + std::string(little ? "\xD6\0" : "\0\xD6", 2)),
                  wxString::FromUTF8(
                      (std::string("06-12-2026 01:36:05 ") + kMessage +
                       "\n06-12-2026 01:37:05 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 "
                       "Wallbox_Rel: 6\n\xC3\x96\n")
                          .c_str()));
    }
}
