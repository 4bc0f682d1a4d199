// The settings files: replaced whole but keeping their permissions and owner, and read in the
// encoding their byte-order mark names.
#include "Autoauswahl.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The struct is zero-initialised; a failed stat is recorded through EXPECT but the test continues
// with the zeroed struct.
struct stat StatOf(const char* path) {
    struct stat info {};
    EXPECT_EQ(::stat(path, &info), 0) << path;
    return info;
}

// UTF-16 of an ASCII or Latin-1 text (every byte one code unit), with its mark.
std::string Utf16(const std::string& latin1, bool little) {
    // FF FE marks little endian and FE FF big endian. Each byte becomes one code unit, for example
    // 0xE4 (ä) becomes E4 00 little endian or 00 E4 big endian. This is right only for Latin-1,
    // where the byte equals the code point.
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (unsigned char c : latin1) {
        const char unit[2] = {char(little ? c : 0), char(little ? 0 : c)};
        out.append(unit, 2);
    }
    return out;
}

// The file is Latin-1 with CR LF line ends, where \xE4 is ä and \xFC is ü. "Start\xFC" is split
// from "berschuss" because b and e are hex digits and would otherwise extend the escape.
const char* const kConfigLatin1 =
    "Wechselrichter=S10 E3DC\r\n"
    "Solarz\xE4hler=S10 E3DC\r\n"
    "Hausz\xE4hler=S10 E3DC\r\n"
    "Netzz\xE4hler=S10 E3DC\r\n"
    "Wallbox=KEBA P30\r\n"
    "WechselrichterIp=127.0.0.2\r\n"
    "Solarz\xE4hlerIp=127.0.0.2\r\n"
    "Hausz\xE4hlerIp=127.0.0.2\r\n"
    "Netzz\xE4hlerIp=127.0.0.2\r\n"
    "WallboxIp=127.0.0.3\r\n"
    "WallboxZaehler=Nicht vorhanden\r\n"
    "WallboxZaehlerIp=127.0.0.4\r\n"
    "NurSonne=1\r\n"
    "Start\xFC" "berschuss=3500\r\n"
    "Netz_bei_Ladung=150\r\n"
    "max_Speicher_Entladung=2000\r\n"
    "Maximaler_Bezug_Ladung=250\r\n"
    "TimerBezugLaden=45\r\n"
    "MaxLadeStrom=16000\r\n"
    "FailsafeTimeout=300\r\n"
    "FailsafeStrom=7000\r\n";

class SettingsFilesTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        frame = std::make_unique<OrventoFrame>(nullptr);
    }
    void TearDown() override {
        frame.reset();
        ScratchDirTest::TearDown();
    }
    // Each of the three settings files, rewritten by the program's own writer.
    void Rewrite(const std::string& file) {
        // Each file is rewritten through the program's own writer for that file: WriteConfig for
        // the config, a read-then-write through Autoauswahl for the catalogue, and
        // RewriteWholeFile for LastCar.cfg.
        if (file == "Config.cfg") {
            OrventoFrame::config.S_Wallbox = "KEBA P30";
            frame->WriteConfig();
        } else if (file == "Fahrzeuge.cfg") {
            // The catalogue reads the one-record line written at 485 and writes it back unchanged.
            Autoauswahl catalogue(frame.get());
            catalogue.ReadCars();
            catalogue.WriteCars();
        } else {
            ASSERT_TRUE(RewriteWholeFile("LastCar.cfg", "A\n"));
        }
    }
    std::unique_ptr<OrventoFrame> frame;
};
}  // namespace

TEST_F(SettingsFilesTest, ReplacedFilesKeepTheirModeAndOwner) {
    const struct {
        const char* file;
        mode_t mode;
    } cases[] = {{"Config.cfg", 0600}, {"Fahrzeuge.cfg", 0640}, {"LastCar.cfg", 0604},
                 {"Config.cfg", 0664}};
    // The owner check needs root, because an ordinary user cannot hand a file to another owner;
    // 4242 and 4343 are simply IDs that differ from the test's own.
    const bool root = geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The same bytes go into every file. They form a valid catalogue record, and for the other
        // files the content does not matter because they are replaced.
        WriteFileBytes(c.file, "A/M/1/R/1/1/1/\n");
        ASSERT_EQ(::chmod(c.file, c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(c.file, 4242, 4343), 0);
        }
        // Writing in place keeps the inode, while replacing the file with a renamed copy gives it
        // a new one.
        const ino_t before = StatOf(c.file).st_ino;
        Rewrite(c.file);
        const struct stat after = StatOf(c.file);
        EXPECT_NE(after.st_ino, before) << "replaced whole, not written in place";
        // The mask 07777 keeps the permission bits, including setuid, setgid and sticky, and drops
        // the file-type bits. Config.cfg is checked twice, with 0600 and then 0664, so the mode
        // must come from the current file and not from the earlier rewrite.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (root) {
            EXPECT_EQ(after.st_uid, 4242u);
            EXPECT_EQ(after.st_gid, 4343u);
        }
        EXPECT_FALSE(FileExists(std::string(c.file) + ".tmp"));
    }
}

TEST_F(SettingsFilesTest, NewFileGetsTheUsualModeAndAStaleTemporaryFileGoes) {
    // With umask 022, a new file created with mode 0666 gets 0644. The stale temporary file's 0600
    // must not carry over, and the old mask is restored afterwards.
    const mode_t mask = ::umask(022);
    WriteFileBytes("Config.cfg.tmp", "left by a crash");
    ASSERT_EQ(::chmod("Config.cfg.tmp", 0600), 0);
    frame->WriteConfig();
    ::umask(mask);
    EXPECT_EQ(StatOf("Config.cfg").st_mode & 07777, 0644u);
    EXPECT_FALSE(FileExists("Config.cfg.tmp"));
}

TEST_F(SettingsFilesTest, Utf16ConfigLoadsItsValuesAndIsWrittenBackAsUtf8) {
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "little endian" : "big endian");
        WriteFileBytes("Config.cfg", Utf16(kConfigLatin1, little));
        // The record is reset so that every checked value has to come from the UTF-16 file.
        OrventoFrame::config = OrventoFrame::CONFIG();
        ASSERT_TRUE(frame->GetConfig().status);
        EXPECT_EQ(OrventoFrame::config.S_Solarzaehler, "S10 E3DC");
        EXPECT_EQ(OrventoFrame::config.S_WallboxIp, "127.0.0.3");
        EXPECT_EQ(OrventoFrame::config.S_initBilanz, "3500");
        EXPECT_TRUE(Regelung.nurSonne);
        EXPECT_EQ(Regelung.maxLadeStrom, 16000);
        EXPECT_EQ(Regelung.failsafeStrom, 7000);

        frame->WriteConfig();
        const std::string written = ReadFileBytes("Config.cfg");
        // The 24 bytes are 14 letters, the "=", the 8 characters of "S10 E3DC" and the LF: no
        // byte-order mark and no CR.
        EXPECT_EQ(written.substr(0, 24), "Wechselrichter=S10 E3DC\n");  // no mark, UTF-8, LF
        // C3 A4 is the UTF-8 encoding of ä, which was E4 in the Latin-1 source.
        EXPECT_NE(written.find("Solarz\xC3\xA4hler=S10 E3DC\n"), std::string::npos);
    }
}

TEST_F(SettingsFilesTest, Utf16CatalogueAndLastCarLoad) {
    // The catalogue is little endian and LastCar.cfg is big endian. Record B has an empty RfID
    // field, and \xEB is ë in Latin-1.
    WriteFileBytes("Fahrzeuge.cfg", Utf16("A/Zo\xEB/1/R/200/35/11/\r\nB/M/3//1/2/3/\r\n", true));
    WriteFileBytes("LastCar.cfg", Utf16("B\r\n", false));
    frame->GetlastCar();
    EXPECT_EQ(Session.Fahrzeug, "B");
    EXPECT_EQ(Auto.Daten.Phasen, 3);
    Autoauswahl catalogue(frame.get());
    EXPECT_EQ(catalogue.ReadCars(), 1);
    EXPECT_EQ(catalogue.Daten[0].Modell, wxString::FromUTF8("Zoë"));
    EXPECT_EQ(catalogue.Daten[0].maxLadedauer, 11);
}

// Utf16ToUtf8 returns true only for input that begins with a UTF-16 mark; a UTF-8 mark or no mark
// gives false. For the pair D83D DE97: 0x3D shifted left by 10 is 0xF400, plus 0x297 is 0xF697,
// plus 0x10000 gives U+1F697, which is F0 9F 9A 97 in UTF-8. Lone surrogates become EF BF BD, and
// a trailing odd byte is dropped.
TEST(Utf16ToUtf8, DecodesPairsAndReplacesWhatIsBroken) {
    const struct {
        const char* name;
        std::string bytes;
        bool utf16;
        std::string text;
    } cases[] = {
        {"no mark", "ab", false, ""},
        {"utf-8 mark", "\xEF\xBB\xBF" "a", false, ""},
        {"mark only", "\xFF\xFE", true, ""},
        {"le", std::string("\xFF\xFE" "a\0\xAC\x20", 6), true, "a\xE2\x82\xAC"},
        {"be", std::string("\xFE\xFF\0a\x20\xAC", 6), true, "a\xE2\x82\xAC"},
        {"pair", std::string("\xFF\xFE\x3D\xD8\x97\xDE", 6), true, "\xF0\x9F\x9A\x97"},
        {"lone high", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), true, "\xEF\xBF\xBD" "a"},
        {"lone low", std::string("\xFF\xFE\x97\xDE", 4), true, "\xEF\xBF\xBD"},
        {"high at end", std::string("\xFF\xFE\x3D\xD8", 4), true, "\xEF\xBF\xBD"},
        {"odd byte", std::string("\xFF\xFE" "a\0b", 5), true, "a"},
    };
    for (const auto& c : cases) {
        // The sentinel shows that out is left unwritten whenever false is returned.
        std::string out = "untouched";
        EXPECT_EQ(Utf16ToUtf8(c.bytes, out), c.utf16) << c.name;
        EXPECT_EQ(out, c.utf16 ? c.text : "untouched") << c.name;
    }
}
