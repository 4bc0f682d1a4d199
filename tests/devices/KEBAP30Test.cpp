// Tests of the KEBA P30 client: report parsing, field mapping and scaling, reads over loopback.
#include "Globals.h"
#include "KebaPeer.h"
#include "KebaReports.h"
#include "TestSupport.h"

namespace {
std::vector<std::string> Entries(const wxArrayString& lines) {
    std::vector<std::string> entries;
    for (const wxString& line : lines) entries.push_back(line.ToStdString());
    return entries;
}

// A station that answers each report request from `answers` and stays silent otherwise.
KebaPeer::Answer AnswersFrom(std::map<std::string, std::string> answers) {
    return [answers](const std::string& request) -> std::optional<std::string> {
        const auto found = answers.find(request);
        if (found == answers.end()) return std::nullopt;
        return found->second;
    };
}

// Marks every field ReadRegister may write, so an untouched field shows.
void MarkRecord() {
    WallboxV.Product = "old";
    WallboxV.UpTime = -1;
    WallboxV.State = -1;
    WallboxV.plug = -1;
    WallboxV.Maxcurrent = -1;
    WallboxV.Spannung1 = -1;
    WallboxV.actLeistung = -1;
    WallboxV.Estart = "old";
    WallboxV.grund = -1;
    WallboxV.Status = 77;
}

class KEBAP30Test : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        MarkRecord();
    }
    KEBAP30 client;
};
}  // namespace

TEST_F(KEBAP30Test, ParseReportTakesValuesByPosition) {
    const struct {
        std::string answer;
        std::vector<std::string> entries;
    } cases[] = {
        {"{\n\"ID\": \"1\",\n\"Plug\": 7,\n}\n", {"1", " 7", "}"}},   // quotes, key and comma go
        {"{\n\"COM-module\": 1,\n\"Sec\": 5\n}\n", {" 1", " 5", "}"}},  // bare values keep a blank
        {"{\n\"ID\": \"3\",\n\n\"U1\": 230,\n}\n", {"3"}},  // an empty line ends the report
        {"{\n\"ID\": \"1\",\nbroken\n\"U1\": 230\n}\n", {"1", "broken"}},  // no colon ends it
        {"{\n\"Firmware\": \"P30 v 3.10 (16:08)\",\n}", {"P30 v 3.10 (16:08)"}},
        {"{\n\"open\": \"\n}\n", {"", "}"}},  // a lone quote leaves nothing
        {"TCH-OK :done", {}},
        {"TCH-OK :done\n", {}},
        {"", {}},
        {"-8", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Entries(client.ParseReport(wxString(c.answer))), c.entries) << c.answer;
        EXPECT_EQ(Entries(client.Lines), c.entries);
    }
}

TEST_F(KEBAP30Test, ReportTwoNeedsEighteenEntriesAndItsNumber) {
    ReportEntries report = Report2();
    report.resize(17);  // with the closing brace line: 18 entries
    client.ParseReport(wxString(ReportText(report)));
    ASSERT_EQ(client.Lines.size(), 18u);
    EXPECT_TRUE(client.CopyReport2());

    report.resize(16);  // 17 entries
    client.ParseReport(wxString(ReportText(report)));
    EXPECT_FALSE(client.CopyReport2());

    report = Report2();
    report[0].second = "\"3\"";
    client.ParseReport(wxString(ReportText(report)));
    EXPECT_FALSE(client.CopyReport2());
    report[0].second = "2";  // a bare number is " 2", not the report's number
    client.ParseReport(wxString(ReportText(report)));
    EXPECT_FALSE(client.CopyReport2());
}

TEST_F(KEBAP30Test, ReportTwoStatesPlugAndRelease) {
    const struct {
        std::string state, plug, enableSys, enableUser;
        int32_t State, Plug;
        bool charging, connected, released;
    } cases[] = {
        {"3", "7", "1", "1", 3, 7, true, true, true},
        {"2", "5", "1", "0", 2, 5, false, true, false},
        {"2", "3", "0", "1", 2, 3, false, false, false},
        {"1", "1", "0", "0", 1, 1, false, false, false},
        {"0", "0", "1", "1", 0, 0, false, false, true},
        {"3.9", "4.9", "0.5", "1", 3, 4, true, false, false},  // truncated towards zero
        {"\"4\"", "junk", "2", "-1", 4, 0, false, false, true},
    };
    for (const auto& c : cases) {
        ReportEntries report = Report2();
        report[1].second = c.state;
        report[4].second = c.plug;
        report[7].second = c.enableSys;
        report[8].second = c.enableUser;
        client.ParseReport(wxString(ReportText(report)));
        ASSERT_TRUE(client.CopyReport2());
        EXPECT_EQ(WallboxV.State, c.State) << c.state;
        EXPECT_EQ(WallboxV.plug, c.Plug) << c.plug;
        EXPECT_EQ(WallboxV.charging, c.charging) << c.state;
        EXPECT_EQ(WallboxV.AutoVerbunden, c.connected) << c.plug;
        EXPECT_EQ(WallboxV.entsperrt, c.released) << c.enableSys << c.enableUser;
    }
}

// The station sends the COM-module value unquoted, older firmware quoted: both count.
TEST_F(KEBAP30Test, ComModuleQuotedOrNot) {
    for (const auto& [value, expected] : std::vector<std::pair<std::string, bool>>{
             {"\"1\"", true}, {"1", true}, {"\"0\"", false}, {"0", false}, {"10", false}}) {
        ReportEntries report = Report1();
        report[4].second = value;
        client.ParseReport(wxString(ReportText(report)));
        ASSERT_TRUE(client.CopyReport1());
        EXPECT_EQ(WallboxV.ComModul, expected) << value;
    }
    ReportEntries shortReport = Report1();
    shortReport.resize(5);  // 6 entries with the brace: report 1 needs more than 5
    client.ParseReport(wxString(ReportText(shortReport)));
    ASSERT_EQ(client.Lines.size(), 6u);
    EXPECT_TRUE(client.CopyReport1());
    shortReport.resize(4);
    client.ParseReport(wxString(ReportText(shortReport)));
    EXPECT_FALSE(client.CopyReport1());
}

TEST_F(KEBAP30Test, ReadRegisterMapsAndScalesAllFourReports) {
    KebaPeer station(11, AnswersFrom(StationAnswers()));
    ASSERT_TRUE(station.Ready());
    EXPECT_EQ(client.ReadRegister(wxString(station.address)), 0);
    EXPECT_EQ(station.Received(),
              (std::vector<std::string>{"report 1", "report 2", "report 3", "report 100"}));
    EXPECT_TRUE(client.Lines.empty());

    EXPECT_EQ(WallboxV.Product, "KC-P30-EC240422-E00");
    EXPECT_EQ(WallboxV.Serial, "19820431");
    EXPECT_EQ(WallboxV.Firmware, "P30 v 3.10.16 (160823-133138)");
    EXPECT_TRUE(WallboxV.ComModul);
    EXPECT_EQ(WallboxV.UpTime, 86400);

    EXPECT_EQ(WallboxV.State, 3);
    EXPECT_TRUE(WallboxV.charging);
    EXPECT_EQ(WallboxV.plug, 7);
    EXPECT_TRUE(WallboxV.AutoVerbunden);
    EXPECT_TRUE(WallboxV.entsperrt);
    EXPECT_EQ(WallboxV.Maxcurrent, 16000);
    EXPECT_EQ(WallboxV.MaxcurrentHW, 32000);
    EXPECT_EQ(WallboxV.MaxcurrentUser, 20000);
    EXPECT_EQ(WallboxV.currFS, 6000);
    EXPECT_EQ(WallboxV.timoFS, 600);

    EXPECT_EQ(WallboxV.Spannung1, 230);
    EXPECT_EQ(WallboxV.Spannung2, 231);
    EXPECT_EQ(WallboxV.Spannung3, 229);
    EXPECT_EQ(WallboxV.Strom1, 16000);
    EXPECT_EQ(WallboxV.Strom2, 16001);
    EXPECT_EQ(WallboxV.Strom3, 15999);
    EXPECT_DOUBLE_EQ(WallboxV.actLeistung, 11040);       // mW to W
    EXPECT_DOUBLE_EQ(WallboxV.EnergieSession, 5.2);      // 0.1 Wh to Wh
    EXPECT_DOUBLE_EQ(WallboxV.Energietotal, 12345.6);

    EXPECT_EQ(WallboxV.Estart, "1234");
    EXPECT_EQ(WallboxV.Epress, "52");
    EXPECT_EQ(WallboxV.started_s, 1700000000);
    EXPECT_EQ(WallboxV.ended_s, 1700003600);
    EXPECT_EQ(WallboxV.started, 1700000001);
    EXPECT_EQ(WallboxV.ended, 1700003601);
    EXPECT_EQ(WallboxV.grund, 1);
    EXPECT_EQ(WallboxV.RFID_Tag, "6de9e5a97615663795");
    EXPECT_EQ(WallboxV.RFID_Class, "01010400000000000000");
    EXPECT_EQ(WallboxV.Status, 77);  // the facade writes the status, not the client
}

// Only the report asked for is an answer. One that carries the right ID but is incomplete ends
// the read at once; anything else is dropped, the window runs out, the request is asked once
// more, and the read ends with -7 ("something came, not the report").
TEST_F(KEBAP30Test, ReadRegisterStopsAtTheFirstInvalidAnswer) {
    std::map<std::string, std::string> answers = StationAnswers();
    ReportEntries shortReport = Report2();
    shortReport.resize(16);
    const std::vector<std::string> once{"report 1", "report 2"};
    const std::vector<std::string> twice{"report 1", "report 2", "report 2"};
    const struct {
        std::string report2Answer;
        std::vector<std::string> requests;
    } cases[] = {
        {ReportText(shortReport), once},  // too few entries
        {answers["report 3"], twice},     // a different report
        {"TCH-OK :done", twice},          // an acknowledgement
        {"TCH-ERR:unknown command\n", twice},
        {"12 apples", twice},
        {"{\n\"State\": 3\n}\n", twice},  // a status push
    };
    for (const auto& c : cases) {
        MarkRecord();
        std::map<std::string, std::string> faulty = answers;
        faulty["report 2"] = c.report2Answer;
        KebaPeer station(12, AnswersFrom(faulty));
        ASSERT_TRUE(station.Ready());
        EXPECT_EQ(client.ReadRegister(wxString(station.address)), -7) << c.report2Answer;
        EXPECT_EQ(station.Received(), c.requests);
        EXPECT_EQ(WallboxV.Product, "KC-P30-EC240422-E00");  // report 1 was copied
        EXPECT_EQ(WallboxV.State, -1);
        EXPECT_EQ(WallboxV.Spannung1, -1);
        EXPECT_EQ(WallboxV.Estart, "old");
        DeviceWatch::ResetAll();  // each case on a station that answered until now
    }
}

TEST_F(KEBAP30Test, ASilentStationGivesMinus8AndChangesNothing) {
    KebaPeer station(13, AnswersFrom({}));
    ASSERT_TRUE(station.Ready());
    EXPECT_EQ(client.ReadRegister(wxString(station.address)), -8);
    EXPECT_EQ(station.Received(), (std::vector<std::string>{"report 1", "report 1"}));
    EXPECT_EQ(WallboxV.Product, "old");
    EXPECT_EQ(WallboxV.UpTime, -1);
    EXPECT_FALSE(FileExists("Error.log"));  // one miss may be a lost datagram
    EXPECT_EQ(client.ReadRegister(wxString(station.address)), -8);
    // Asked once more only: it has not answered the last time.
    EXPECT_EQ(station.Received(), (std::vector<std::string>{"report 1", "report 1", "report 1"}));
    const std::vector<std::string> errors = ReadFileLines("Error.log");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(17), "KEBA P30 " + station.address +
                                        " keine Antwort (UDP Recieve nichts Empfangen)");
}

TEST_F(KEBAP30Test, AnAddressThatIsNoAddressGivesMinus2) {
    EXPECT_EQ(client.ReadRegister("192.168.2.x"), -2);
    EXPECT_EQ(client.Poll("192.168.2.x", "report 1"), "-2");
    EXPECT_EQ(client.ReadRegister("192.168.2.x"), -2);
    EXPECT_EQ(WallboxV.Product, "old");
    // Leading zeros are decimal, as for the Modbus devices: not octal, and no fourth number
    // above 255 either way.
    EXPECT_EQ(client.Poll("127.0.0.0256", "ena 1"), "-2");
    const std::vector<std::string> errors = ReadFileLines("Error.log");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(17), "KEBA P30 192.168.2.x keine Antwort (UDP Send IP Fehler)");
}

TEST_F(KEBAP30Test, ReportsFromAForeignAddressAreIgnored) {
    KebaPeer station(14, AnswersFrom(StationAnswers()), PeerAddress(15));
    ASSERT_TRUE(station.Ready());
    EXPECT_EQ(client.ReadRegister(wxString(station.address)), -8);
    EXPECT_EQ(WallboxV.Product, "old");
    EXPECT_EQ(WallboxV.plug, -1);
}

TEST_F(KEBAP30Test, PollReturnsTheStationsAnswer) {
    KebaPeer station(16, [](const std::string& request) -> std::optional<std::string> {
        if (request == "report 3") return StationAnswers()["report 3"];
        return "TCH-OK :done " + request;
    });
    ASSERT_TRUE(station.Ready());
    EXPECT_EQ(client.Poll(wxString(station.address), "ena 1"), "TCH-OK :done ena 1");
    EXPECT_EQ(client.Poll(wxString(station.address), "report 3"),
              wxString(StationAnswers()["report 3"]));
    EXPECT_EQ(station.Received(), (std::vector<std::string>{"ena 1", "report 3"}));
}

// "127.077.005.011" is 127.77.5.11 for the station as for the Modbus devices: leading zeros
// are decimal, not octal (which would make it 127.63.5.9).
TEST_F(KEBAP30Test, LeadingZerosInTheAddressAreDecimal) {
    KebaPeer station(10, [](const std::string&) -> std::optional<std::string> {
        return std::string("TCH-OK :done");
    });
    ASSERT_TRUE(station.Ready());
    std::string padded;
    for (size_t start = 0; start <= station.address.size();) {
        size_t dot = station.address.find('.', start);
        if (dot == std::string::npos) dot = station.address.size();
        const std::string part = station.address.substr(start, dot - start);
        padded += std::string(3 - part.size(), '0') + part;
        if (dot < station.address.size()) padded += ".";
        start = dot + 1;
    }
    EXPECT_EQ(client.Poll(wxString(padded), "ena 1"), "TCH-OK :done") << padded;
    EXPECT_EQ(station.Received(), std::vector<std::string>{"ena 1"});
}
