// Write failures: the notice the main window shows, set by every writer of the program's files
// when the card is full or read-only and cleared when the same file is written again.
#include "Globals.h"
#include "SessionCsv.h"
#include "TextFiles.h"
#include "TestSupport.h"
#include "WriteStatus.h"
#include <cerrno>
#include <cstring>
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
}  // namespace
