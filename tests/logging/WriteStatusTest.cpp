// Write failures: the notice the main window shows, set by every writer of the program's files
// when the card is full or read-only and cleared when the same file is written again.
#include "Globals.h"
#include "SessionCsv.h"
#include "TextFiles.h"
#include "TestSupport.h"
#include "WriteStatus.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class WriteStatusTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        WriteStatus::ResetForTesting();
    }
    void TearDown() override {
        WriteStatus::ResetForTesting();
        ScratchDirTest::TearDown();
    }
};

TEST(WriteStatusText, SaysWhyAndWhichFile) {
    const struct {
        const char* path;
        int error;
        std::string text;
    } cases[] = {
        {"Energy.log", ENOSPC, "Speicher voll: Energy.log nicht geschrieben"},
        {"Sessions.csv", EDQUOT, "Speicher voll: Sessions.csv nicht geschrieben"},
        {"Config.cfg", EROFS, "Speicher schreibgeschützt: Config.cfg nicht geschrieben"},
        {"/home/pi/Orvento/Fahrzeuge.cfg", EIO,
         std::string("Fahrzeuge.cfg nicht geschrieben (") + std::strerror(EIO) + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteStatus::Text(c.path, c.error).utf8_string(), c.text) << c.path;
}

TEST_F(WriteStatusTest, NoticeIsTheNewestFailureUntilThatFileIsWrittenAgain) {
    EXPECT_EQ(WriteStatus::Notice(), "");
    uint64_t seen = WriteStatus::Changes();
    const auto changed = [&seen] {
        const uint64_t now = WriteStatus::Changes();
        const bool moved = now != seen;
        seen = now;
        return moved;
    };
    WriteStatus::Failed("Energy.log", ENOSPC);
    EXPECT_TRUE(changed());
    WriteStatus::Failed("Config.cfg", EROFS);
    EXPECT_EQ(WriteStatus::Notice().utf8_string(),
              "Speicher schreibgeschützt: Config.cfg nicht geschrieben");
    // Another file written: nothing changes. Config.cfg written: the older failure shows again.
    WriteStatus::Written("Error.log");
    EXPECT_TRUE(changed());
    WriteStatus::Written("Fahrzeuge.cfg");
    EXPECT_FALSE(changed());
    WriteStatus::Written("Config.cfg");
    EXPECT_TRUE(changed());
    EXPECT_EQ(WriteStatus::Notice(), "Speicher voll: Energy.log nicht geschrieben");
    EXPECT_EQ(WriteStatus::FailureOf("Config.cfg"), "");
    EXPECT_TRUE(WriteStatus::Report("Energy.log", 0));
    EXPECT_EQ(WriteStatus::Notice(), "");
    EXPECT_TRUE(changed());
}

// /dev/full takes nothing and says ENOSPC: a log, the session export or a settings file that
// points there stands for a full card.
TEST_F(WriteStatusTest, EveryWriterReportsAFullCardAndTheNextWholeWrite) {
    ASSERT_EQ(symlink("/dev/full", "Energy.log"), 0);
    ASSERT_EQ(symlink("/dev/full", "Sessions.csv"), 0);
    clogg.LogEntryEnergy("Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6");
    EXPECT_EQ(WriteStatus::Notice(), "Speicher voll: Energy.log nicht geschrieben");
    EXPECT_FALSE(SessionCsv().Append(SessionCsv::Zeile()));
    EXPECT_EQ(WriteStatus::Notice(), "Speicher voll: Sessions.csv nicht geschrieben");
    // A directory where the new settings file would be made: the rewrite fails, the old file
    // stays.
    WriteFileBytes("Config.cfg", "alt\n");
    ASSERT_EQ(mkdir("Config.cfg.tmp", 0755), 0);
    EXPECT_FALSE(RewriteWholeFile("Config.cfg", "neu\n"));
    EXPECT_EQ(WriteStatus::Notice().utf8_string(),
              std::string("Config.cfg nicht geschrieben (") + std::strerror(EEXIST) + ")");
    EXPECT_EQ(ReadFileBytes("Config.cfg"), "alt\n");

    // Room again: each file's next write clears its part of the notice.
    ASSERT_EQ(rmdir("Config.cfg.tmp"), 0);
    EXPECT_TRUE(RewriteWholeFile("Config.cfg", "neu\n"));
    EXPECT_EQ(WriteStatus::Notice(), "Speicher voll: Sessions.csv nicht geschrieben");
    ASSERT_EQ(unlink("Sessions.csv"), 0);
    EXPECT_TRUE(SessionCsv().Append(SessionCsv::Zeile()));
    EXPECT_EQ(WriteStatus::Notice(), "Speicher voll: Energy.log nicht geschrieben");
    ASSERT_EQ(unlink("Energy.log"), 0);
    clogg.LogEntryEnergy("Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6");
    EXPECT_EQ(WriteStatus::Notice(), "");
    EXPECT_EQ(ReadFileLines("Energy.log").size(), 1u);
}
// A card that takes only part of an entry (the last bytes of the space): the part goes again, so
// no torn line is left, and the next entry once there is room is a whole line after the old ones.
// A file size limit stands in for the card: the write stops short at it, the next one fails.
TEST_F(WriteStatusTest, AnEntryThatFitsOnlyInPartIsLeftOutWhole) {
    const std::string old = "06-12-2026 01:36:05 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 "
                            "Wallbox_P: 5 Wallbox_Rel: 6\n";
    WriteFileBytes("Energy.log", old);
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit tight = {rlim_t(old.size() + 20), limit.rlim_max};
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    clogg.LogEntryEnergy("Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: 11 Wallbox_Rel: 0");
    SessionCsv::Zeile zeile;
    const std::string rows = std::string(old.size() - 2, 'S') + "\r\n";  // as long as the log
    WriteFileBytes("Sessions.csv", rows);
    const bool rowWritten = SessionCsv().Append(zeile);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(rowWritten);
    EXPECT_EQ(ReadFileBytes("Energy.log"), old);
    EXPECT_EQ(ReadFileBytes("Sessions.csv"), rows);
    EXPECT_EQ(WriteStatus::FailureOf("Energy.log").utf8_string(),
              std::string("Energy.log nicht geschrieben (") + std::strerror(EFBIG) + ")");

    clogg.LogEntryEnergy("Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: 11 Wallbox_Rel: 0");
    const std::vector<std::string> lines = ReadFileLines("Energy.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(19), " Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: 11 "
                                   "Wallbox_Rel: 0");
    EXPECT_EQ(WriteStatus::FailureOf("Energy.log"), "");
}
}  // namespace
