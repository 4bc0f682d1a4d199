// The four logs: time stamps, line layout, encoding, and what an entry does to the old lines.
#include "Clock.h"
#include "Globals.h"
#include "SessionCsv.h"
#include "TestSupport.h"
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {
class LOGClassTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        Clock::SetForTesting([] { return 1796521025; });  // 06-12-2026 01:37:05 UTC
    }
};

TEST_F(LOGClassTest, EachLogHasItsFileAndStamp) {
    clogg.LogEntry("Programm gestartet");
    clogg.LogEntryError("S10 Socketfehler");
    clogg.LogEntrySession("Session gestartet");
    clogg.LogEntryEnergy("Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6");
    EXPECT_EQ(ReadFileBytes("Event.log"), "06-12-2026 01:37 Programm gestartet\n");
    EXPECT_EQ(ReadFileBytes("Error.log"), "06-12-2026 01:37 S10 Socketfehler\n");
    EXPECT_EQ(ReadFileBytes("Session.log"), "06-12-2026 01:37 Session gestartet\n");
    const std::string energy = ReadFileBytes("Energy.log");
    EXPECT_EQ(energy,
              "06-12-2026 01:37:05 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 "
              "Wallbox_Rel: 6\n");
    EXPECT_EQ(energy.find("Solar: "), 20u);
}

TEST_F(LOGClassTest, EntriesAppendAndAnEmptyMessageKeepsItsBlank) {
    clogg.LogEntry("eins");
    clogg.LogEntry("");
    EXPECT_EQ(ReadFileLines("Event.log"),
              (std::vector<std::string>{"06-12-2026 01:37 eins", "06-12-2026 01:37 "}));
    EXPECT_FALSE(FileExists("Event.log.tmp"));
}

TEST_F(LOGClassTest, UmlautsAreStoredAsUtf8) {
    clogg.LogEntrySession(wxString::FromUTF8("Session beendet Ökobilanz: 100 % läuft"));
    EXPECT_EQ(ReadFileBytes("Session.log"),
              "06-12-2026 01:37 Session beendet \xC3\x96" "kobilanz: 100 % l\xC3\xA4" "uft\n");
}

TEST_F(LOGClassTest, OldLinesKeepTheirBytes) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"crlf", "a\r\nb\r\n", "a\r\nb\r\n06-12-2026 01:37 neu\n"},
        {"not utf8", "\xE4 kaputt\n", "\xE4 kaputt\n06-12-2026 01:37 neu\n"},
        {"utf8 mark kept", "\xEF\xBB\xBF" "alt\n", "\xEF\xBB\xBF" "alt\n06-12-2026 01:37 neu\n"},
        {"no final newline", "alt", "alt\n06-12-2026 01:37 neu\n"},
        {"old mac", "x\ry\r", "x\ry\r06-12-2026 01:37 neu\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Event.log", c.before);
        clogg.LogEntry("neu");
        EXPECT_EQ(ReadFileBytes("Event.log"), c.after);
    }
}

TEST_F(LOGClassTest, Utf16LogBecomesUtf8BeforeTheFirstEntry) {
    // Saved by a Windows editor: the old lines must stay readable beside the new UTF-8 one.
    const struct {
        const char* name;
        std::string before;
    } cases[] = {
        {"little endian", std::string("\xFF\xFE" "a\0\xE4\0\n\0", 8)},
        {"big endian", std::string("\xFE\xFF\0a\0\xE4\0\n", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Event.log", c.before);
        clogg.LogEntry("neu");
        EXPECT_EQ(ReadFileBytes("Event.log"), "a\xC3\xA4\n06-12-2026 01:37 neu\n");
        EXPECT_FALSE(FileExists("Event.log.tmp"));
    }
}
// The control thread, the window and the network thread write the same logs at once. A log that
// ends in a torn line must get exactly one line feed before the first new entry, and every
// entry and session row must stay one whole line of its own. The threads start together on a
// fresh torn line, many times over, so that their first entries meet.
TEST_F(LOGClassTest, EntriesFromSeveralThreadsStayWholeLines) {
    const std::string torn = "06-12-2026 01:36 Programm gestar";
    const int threads = 4, entries = 5;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        WriteFileBytes("Event.log", torn);
        WriteFileBytes("Sessions.csv", SessionCsv::Header() + "halb");
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t)
            writers.emplace_back([t, &go] {
                SessionCsv::Zeile zeile;
                zeile.fahrzeug = wxString::Format("Auto %i", t);
                while (!go) std::this_thread::yield();
                SessionCsv().Append(zeile);
                for (int i = 0; i < entries; ++i)
                    clogg.LogEntry(wxString::Format("Faden %i Eintrag %i", t, i));
            });
        go = true;
        for (std::thread& writer : writers) writer.join();

        const std::vector<std::string> lines = ReadFileLines("Event.log");
        ASSERT_EQ(lines.size(), 1u + threads * entries);
        EXPECT_EQ(lines[0], torn);
        std::vector<int> next(threads, 0);
        for (size_t n = 1; n < lines.size(); ++n) {
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(lines[n].c_str(), "06-12-2026 01:37 Faden %d Eintrag %d", &t,
                                  &i),
                      2)
                << lines[n];
            ASSERT_TRUE(t >= 0 && t < threads);
            EXPECT_EQ(i, next[t]++) << "each thread's entries in its order";
        }
        const std::vector<std::string> rows = ReadFileLines("Sessions.csv");
        ASSERT_EQ(rows.size(), 2u + threads);
        EXPECT_EQ(rows[1], "halb\r");
        for (size_t n = 2; n < rows.size(); ++n)
            EXPECT_EQ(rows[n].substr(rows[n].size() - 2), ",\r") << "whole row: " << rows[n];
    }
}
}  // namespace
