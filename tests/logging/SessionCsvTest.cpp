// The session export: RFC 4180 fields that a spreadsheet reads back, the header once, and rows
// that are appended without touching what the file held before.
#include "SessionCsv.h"
#include "TestSupport.h"
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A small RFC 4180 reader, written from the RFC and not from the writer: records of fields,
// quoted fields with doubled quotes and embedded line breaks, CR LF or LF between records.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, fieldStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            fieldStarted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else if (c == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quoted field";
    EXPECT_TRUE(record.empty() && field.empty()) << "last record without line end";
    return records;
}

SessionCsv::Zeile Beispiel(const wxString& fahrzeug, const wxString& modell) {
    SessionCsv::Zeile z;
    z.start = 1797095400;  // 2026-12-12 17:10:00 UTC
    z.ende = 1797102600;   // 2026-12-12 19:10:00 UTC
    z.dauer = 7200;
    z.energie = 11040;
    z.netzbezug = 1545;
    z.oekobilanz = 86;
    z.fahrzeug = fahrzeug;
    z.modell = modell;
    return z;
}

class SessionCsvTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(SessionCsvTest, NamesRoundTripThroughACsvReader) {
    const char* names[] = {
        "e-Golf 2017",       "Golf, der Graue",    "Der \"Blitz\"",   "\"Komma\", \"Quote\"",
        "Zeile\nzwei",       "Zoë's Käfer",        "",                "\"",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const wxString fahrzeug = wxString::FromUTF8(name);
        ASSERT_TRUE(SessionCsv().Append(Beispiel(fahrzeug, fahrzeug + " Modell")));
    }
    const auto records = ReadCsv(ReadFileBytes("Sessions.csv"));
    ASSERT_EQ(records.size(), 1 + std::size(names));
    EXPECT_EQ(records[0], (std::vector<std::string>{"Start", "Ende", "Dauer [s]", "Energie [Wh]",
                                                    "Netzbezug [Wh]", "Oekobilanz [%]",
                                                    "Fahrzeug", "Modell"}));
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(records[i + 1],
                  (std::vector<std::string>{"2026-12-12T17:10:00", "2026-12-12T19:10:00", "7200",
                                            "11040", "1545", "86", names[i],
                                            std::string(names[i]) + " Modell"}));
    }
}

TEST_F(SessionCsvTest, RowsAreAppendedAfterTheOldBytesInTheSameFile) {
    struct Case {
        const char* name;
        std::string before;
        std::string separator;  // what the writer puts between the old bytes and the row
    } cases[] = {
        {"own rows", SessionCsv::Header() + "alt,1\r\n", ""},
        {"lf rows and bytes that are not utf8", "Start,Ende\n\xFF\xFE,x\n", ""},
        {"last row without line end", "Start,Ende\r\nhalb", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes("Sessions.csv", c.before);
        struct stat vorher {}, nachher {};
        ASSERT_EQ(stat("Sessions.csv", &vorher), 0);
        ASSERT_TRUE(SessionCsv().Append(Beispiel("ID.3", "Pro")));
        ASSERT_EQ(stat("Sessions.csv", &nachher), 0);
        EXPECT_EQ(nachher.st_ino, vorher.st_ino);  // appended in place, never replaced
        EXPECT_EQ(ReadFileBytes("Sessions.csv"),
                  c.before + c.separator + SessionCsv::Row(Beispiel("ID.3", "Pro")));
    }
}

TEST_F(SessionCsvTest, EmptyFileGetsTheHeaderAndAMissingFolderNoFile) {
    WriteFileBytes("Sessions.csv", "");
    ASSERT_TRUE(SessionCsv().Append(Beispiel("A", "B")));
    EXPECT_EQ(ReadFileBytes("Sessions.csv"),
              SessionCsv::Header() +
                  "2026-12-12T17:10:00,2026-12-12T19:10:00,7200,11040,1545,86,A,B\r\n");

    EXPECT_FALSE(SessionCsv("fehlt/Sessions.csv").Append(Beispiel("A", "B")));
    EXPECT_FALSE(FileExists("fehlt"));
}
// A name that a spreadsheet would take for a formula gets an apostrophe in front; no other text
// and no number changes (a negative eco balance stays a number).
TEST_F(SessionCsvTest, TextCellsThatLookLikeFormulasStayText) {
    const struct {
        const char* name;
        const char* cell;  // as a spreadsheet reads the field back
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+49 Auto", "'+49 Auto"},
        {"-Golf", "'-Golf"},
        {"@Firma", "'@Firma"},
        {"=SUMME(A1,A2)", "'=SUMME(A1,A2)"},  // quoted as well for its comma
        {"e-Golf", "e-Golf"},
        {" =Leer davor", " =Leer davor"},
        {"'=schon", "'=schon"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionCsv::Zeile zeile = Beispiel(wxString::FromUTF8(c.name), wxString::FromUTF8(c.name));
        zeile.oekobilanz = -12;
        zeile.netzbezug = -1;
        ASSERT_EQ(unlink("Sessions.csv") == 0 || errno == ENOENT, true);
        ASSERT_TRUE(SessionCsv().Append(zeile));
        const auto records = ReadCsv(ReadFileBytes("Sessions.csv"));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1],
                  (std::vector<std::string>{"2026-12-12T17:10:00", "2026-12-12T19:10:00", "7200",
                                            "11040", "-1", "-12", c.cell, c.cell}));
    }
}
}  // namespace
