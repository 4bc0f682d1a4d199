// Tests of the KEBA P30 client: report parsing, field mapping and scaling, reads over loopback.
#include "Clock.h"
#include "Globals.h"
#include "KebaPacing.h"
#include "KebaPeer.h"
#include "KebaReports.h"
#include "TestSupport.h"
#include <mutex>
#include <set>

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

// The program's clock is pinned and moves only by the pauses the client takes (and by the test),
// so nothing sleeps and every pause is on record.
class KEBAP30Test : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        MarkRecord();
        Clock::SetMonoForTesting([this] { return mono; });
        KebaPacing::SetSleeperForTesting([this](int64_t ms) {
            pauses.push_back(ms);
            mono += ms;
        });
    }
    std::vector<int64_t> TakePauses() {
        std::vector<int64_t> taken;
        taken.swap(pauses);
        return taken;
    }
    int64_t mono = 5000000;  // ms
    std::vector<int64_t> pauses;
    KEBAP30 client;
};

// A station that answers reports from StationAnswers() (plug and release as set) and every
// command with "TCH-OK :done", except those in `refuse`, which get "TCH-ERR:refused" once each.
struct StationModel {
    std::mutex mutex;
    std::string plug = "7";
    std::set<std::string> refuse;
    bool oldFirmware = false;  // refuses every "currtime", as firmware before it did
    KebaPeer::Answer Answer() {
        return [this](const std::string& request) -> std::optional<std::string> {
            std::lock_guard<std::mutex> lock(mutex);
            if (request.rfind("report ", 0) == 0) {
                if (request != "report 2") return StationAnswers()[request];
                ReportEntries report = Report2();
                report[4].second = plug;
                return ReportText(report);
            }
            if (refuse.erase(request) > 0) return std::string("TCH-ERR:refused\n");
            if (oldFirmware && request.rfind("currtime", 0) == 0)
                return std::string("TCH-ERR:unknown command\n");
            return std::string("TCH-OK :done");
        };
    }
};

// The datagrams a station received since the last call.
class Wire {
public:
    explicit Wire(KebaPeer& station) : station(station) {}
    std::vector<std::string> Take() {
        const std::vector<std::string> all = station.Received();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

private:
    KebaPeer& station;
    size_t seen = 0;
};
using Texts = std::vector<std::string>;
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
        KEBAP30 client;  // a first read: report 1 is asked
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

// Reports 2 and 3 every read; report 1 at the first read; report 100 at the first read, when
// the plug crosses the connected threshold (a session starts or ends) and while the detail
// window is open.
TEST_F(KEBAP30Test, EachReadAsksTheReportsItNeeds) {
    StationModel model;
    KebaPeer station(17, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const Texts usual{"report 2", "report 3"};
    const Texts session{"report 2", "report 3", "report 100"};
    const Texts first{"report 1", "report 2", "report 3", "report 100"};
    const struct {
        const char* plug;
        bool detail;
        Texts requests;
    } steps[] = {
        {"7", false, first},   {"7", false, usual},   {"0", false, session},
        {"0", false, usual},   {"5", false, session}, {"3", false, session},
        {"3", true, session},  {"3", true, session},  {"3", false, usual},
    };
    int n = 0;
    for (const auto& step : steps) {
        {
            std::lock_guard<std::mutex> lock(model.mutex);
            model.plug = step.plug;
        }
        client.SetDetailWanted(step.detail);
        mono += 2000;
        EXPECT_EQ(client.ReadRegister(wxString(station.address)), 0) << "step " << n;
        EXPECT_EQ(wire.Take(), step.requests) << "step " << n++;
    }
}

// A station that comes back after being absent may have restarted: it is asked who it is, and
// told again what it held before.
TEST_F(KEBAP30Test, AStationBackFromAbsenceIsAskedAndToldAnew) {
    StationModel model;
    auto station = std::make_unique<KebaPeer>(20, model.Answer());
    ASSERT_TRUE(station->Ready());
    const wxString ip(station->address);
    ASSERT_EQ(client.ReadRegister(ip), 0);
    ASSERT_EQ(client.Command(ip, "curr  8000", false), 0);
    station = std::make_unique<KebaPeer>(20, AnswersFrom({}));  // switched off
    for (int read = 0; read < 2; ++read) {
        mono += 2000;
        EXPECT_EQ(client.ReadRegister(ip), -8);
    }
    ASSERT_TRUE(client.watch.IsAbsent());
    station = std::make_unique<KebaPeer>(20, model.Answer());  // back
    Wire wire(*station);
    Clock::SetForTesting([] { return 1900000000; });  // the probe after ten seconds is due
    Clock::SetMonoForTesting([this] { return mono; });
    mono += 20000;
    Regelung.failsafeTimeout = 0;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(wire.Take(), (Texts{"report 1", "report 2", "report 3"}));
    mono += 2000;
    EXPECT_EQ(client.Command(ip, "curr  8000", false), 0);
    EXPECT_EQ(wire.Take(), Texts{"curr  8000"});
}

// At least 100 ms between any two datagrams (110 with the margin for a network's jitter),
// reports included, and 2 s of nothing after "ena 0": the client pauses exactly as long as
// needed.
TEST_F(KEBAP30Test, PausesKeepTheStationsPace) {
    StationModel model;
    KebaPeer station(21, model.Answer());
    ASSERT_TRUE(station.Ready());
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 0;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(TakePauses(), (std::vector<int64_t>{110, 110, 110}));  // four reports
    mono += 30;
    ASSERT_EQ(client.Command(ip, "curr  8000", false), 0);
    EXPECT_EQ(TakePauses(), std::vector<int64_t>{80});
    mono += 1900;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(TakePauses(), std::vector<int64_t>{110});  // report 3 after report 2
    ASSERT_EQ(client.Command(ip, "ena 0", false), 0);
    EXPECT_EQ(TakePauses(), std::vector<int64_t>{110});
    mono += 1500;
    ASSERT_EQ(client.ReadRegister(ip), 0);  // the silence has 510 ms left
    EXPECT_EQ(TakePauses(), (std::vector<int64_t>{510, 110}));
    EXPECT_EQ(station.Received().size(), 10u);
}

// A command goes out when it changes what the station holds; the same text never twice within
// 5 s; a "TCH-ERR" is a failure and the text goes out again once 5 s have passed; what may not
// go out yet waits for the next exchange that may.
TEST_F(KEBAP30Test, CommandsGoOutWhenTheyChangeSomething) {
    StationModel model;
    model.refuse = {"curr  9000"};
    KebaPeer station(22, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 0;
    const struct {
        int64_t afterMs;  // on the program's clock since the previous step
        const char* wire;  // what the control asks for; "" for a read
        int32_t result;
        Texts sent;
    } steps[] = {
        {0, "curr  8000", 0, {"curr  8000"}},
        {2000, "curr  8000", 0, {}},                    // held by the station
        {2000, "display 0 1 300 0  1840", 0, {"display 0 1 300 0  1840"}},
        {2000, "curr  9000", KEBAP30::Refused, {"curr  9000"}},  // TCH-ERR: not taken
        {2000, "curr  9000", KEBAP30::Refused, {}},     // 2 s later: too soon, it waits
        {3000, "", 0, {"report 2", "report 3", "curr  9000"}},  // 5 s: goes with the read
        {2000, "curr  9000", 0, {}},                    // taken now
        {500, "curr  8000", 0, {"curr  8000"}},          // a change goes out at once
        {500, "curr  9000", 0, {}},                     // left 3.5 s ago: waits
        {500, "curr  8000", 0, {}},                     // replaces the waiting one: held
        {5000, "", 0, {"report 2", "report 3"}},        // nothing waits any more
        {0, "ena 0", 0, {"ena 0"}},
        {0, "display 0 1 300 0  Sonne?", 0, {}},        // silence after "ena 0": waits
        {0, "start 6de9e5a97615663795", 0, {}},
        {2000, "", 0, {"report 2", "report 3", "display 0 1 300 0  Sonne?",
                       "start 6de9e5a97615663795"}},
        {0, "ena 0", 0, {}},
        {0, "stop 6de9e5a97615663795", 0, {"stop 6de9e5a97615663795"}},
        {0, "stop 6de9e5a97615663795", 0, {"stop 6de9e5a97615663795"}},  // not remembered
    };
    ASSERT_EQ(client.ReadRegister(ip), 0);
    wire.Take();
    int n = 0;
    for (const auto& step : steps) {
        mono += step.afterMs;
        if (*step.wire) EXPECT_EQ(client.Command(ip, step.wire, false), step.result) << n;
        else EXPECT_EQ(client.ReadRegister(ip), step.result) << n;
        EXPECT_EQ(wire.Take(), step.sent) << "step " << n++;
    }
}

// A release and enable held by the silence after "ena 0" were meant for the car that was
// there: when the next read shows it gone they are dropped (the control decides anew), while
// a one-off command still goes.
TEST_F(KEBAP30Test, HeldWishesForACarThatLeftAreDropped) {
    StationModel model;
    KebaPeer station(23, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 0;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    ASSERT_EQ(client.Command(ip, "ena 0", false), 0);
    ASSERT_EQ(client.Command(ip, "ena 1", false), 0);  // within the silence: waits
    ASSERT_EQ(client.Command(ip, "curr  16000", false), 0);
    ASSERT_EQ(client.Command(ip, "start 6de9e5a97615663795", false), 0);
    wire.Take();
    model.plug = "1";  // the car leaves
    mono += 2000;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(wire.Take(), (Texts{"report 2", "report 3", "report 100",
                                  "start 6de9e5a97615663795"}));
}

// The start-up and shut-down sequences go out whole and in order, whatever the station holds,
// after the pauses the pace asks for; what waited is dropped.
TEST_F(KEBAP30Test, SequencesGoOutWhole) {
    StationModel model;
    KebaPeer station(23, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    ASSERT_EQ(client.Command(ip, "ena 1", false), 0);
    ASSERT_EQ(client.Command(ip, "ena 0", false), 0);
    ASSERT_EQ(client.Command(ip, "display 0 1 300 0  1840", false), 0);  // waits
    wire.Take();
    TakePauses();
    const Texts shutdown{"display 0 1 300 0  Offline", "failsafe 0 6000  0", "ena 1",
                         "stop 6de9e5a97615663795"};
    for (const std::string& text : shutdown) EXPECT_EQ(client.Command(ip, text, true), 0);
    EXPECT_EQ(TakePauses(), (std::vector<int64_t>{2010, 110, 110, 110}));
    for (const std::string& text : shutdown) EXPECT_EQ(client.Command(ip, text, true), 0);
    EXPECT_EQ(wire.Take().size(), 2 * shutdown.size());  // the second time within 5 s, too
    mono += 10000;
    Regelung.failsafeTimeout = 0;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(wire.Take(), (Texts{"report 1", "report 2", "report 3", "report 100"}));
}

// While the failsafe is set, the station hears a "curr" (or, before any, an "ena") at least
// every half timeout: from the control's own release when it comes, else after a read.
TEST_F(KEBAP30Test, TheFailsafeHearsFromUsEveryHalfTimeout) {
    StationModel model;
    KebaPeer station(24, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 10;
    ASSERT_EQ(client.Command(ip, "ena 0", true), 0);
    const struct {
        int64_t afterMs;
        const char* wire;  // "" for a read
        Texts sent;
    } steps[] = {
        {2000, "", {"report 1", "report 2", "report 3", "report 100"}},
        {3000, "", {"report 2", "report 3", "ena 0"}},  // 5 s after "ena 0": no car, no command
        {2000, "", {"report 2", "report 3"}},
        {100, "curr  8000", {"curr  8000"}},
        {4000, "curr  8000", {}},
        {1000, "curr  8000", {"curr  8000"}},  // half the timeout since the last one
        {4700, "", {"report 2", "report 3"}},
        {100, "", {"report 2", "report 3", "curr  8000"}},
    };
    wire.Take();
    int n = 0;
    for (const auto& step : steps) {
        mono += step.afterMs;
        if (*step.wire) EXPECT_EQ(client.Command(ip, step.wire, false), 0) << n;
        else EXPECT_EQ(client.ReadRegister(ip), 0) << n;
        EXPECT_EQ(wire.Take(), step.sent) << "step " << n++;
    }
    Regelung.failsafeTimeout = 0;  // off: nothing more to keep quiet
    mono += 60000;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    EXPECT_EQ(wire.Take(), (Texts{"report 2", "report 3"}));
}

// A "currtime" also ends a disable made with "ena 0": while the control wants the station
// disabled no release goes out, neither its own nor one that waited; the failsafe then hears
// "ena 0". After "ena 1" the release goes again, also the one the station held before.
TEST_F(KEBAP30Test, NoTimedReleaseWhileTheControlWantsTheStationDisabled) {
    StationModel model;
    KebaPeer station(25, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 10;
    ASSERT_EQ(client.Command(ip, "ena 1", true), 0);
    const struct {
        int64_t afterMs;
        const char* wire;  // "" for a read
        Texts sent;
    } steps[] = {
        {2000, "", {"report 1", "report 2", "report 3", "report 100"}},
        {100, "currtime 8000 1", {"currtime 8000 1"}},
        {2000, "currtime 8000 1", {}},                 // held by the station
        {3000, "currtime 8000 1", {"currtime 8000 1"}},  // half the failsafe's timeout
        {100, "currtime 9000 1", {"currtime 9000 1"}},
        {200, "ena 0", {"ena 0"}},
        {100, "currtime 10000 1", {}},                 // the silence after "ena 0"...
        {2000, "", {"report 2", "report 3"}},          // ...and after it: never
        {100, "currtime 10000 1", {}},
        {3000, "", {"report 2", "report 3", "ena 0"}},  // the failsafe hears "ena 0"
        {30000, "ena 1", {"ena 1"}},
        {0, "currtime 9000 1", {"currtime 9000 1"}},    // told again after the disable
    };
    wire.Take();
    int n = 0;
    for (const auto& step : steps) {
        mono += step.afterMs;
        if (*step.wire) EXPECT_EQ(client.Command(ip, step.wire, false), 0) << n;
        else EXPECT_EQ(client.ReadRegister(ip), 0) << n;
        EXPECT_EQ(wire.Take(), step.sent) << "step " << n++;
    }
    // Not even the start-up and shut-down sequences send one into a disable.
    ASSERT_EQ(client.Command(ip, "ena 0", true), 0);
    EXPECT_EQ(client.Command(ip, "currtime 7000 1", true), 0);
    EXPECT_EQ(wire.Take(), Texts{"ena 0"});
}

// The station drops a "currtime" when the car is unplugged: the same release goes out again
// for the next car.
TEST_F(KEBAP30Test, ATimedReleaseIsToldAgainAfterTheCarLeft) {
    StationModel model;
    KebaPeer station(26, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 0;
    ASSERT_EQ(client.ReadRegister(ip), 0);
    ASSERT_EQ(client.Command(ip, "currtime 8000 1", false), 0);
    for (const char* plug : {"1", "7"}) {
        model.plug = plug;
        mono += 3000;
        ASSERT_EQ(client.ReadRegister(ip), 0);
    }
    wire.Take();
    EXPECT_EQ(client.Command(ip, "currtime 8000 1", false), 0);
    EXPECT_EQ(wire.Take(), Texts{"currtime 8000 1"});
    mono += 2000;
    EXPECT_EQ(client.Command(ip, "currtime 8000 1", false), 0);  // held now
    EXPECT_EQ(wire.Take(), Texts{});
}

// Firmware that does not know "currtime" answers "TCH-ERR": the release goes as "curr" at once
// and for the rest of the run, with one line in Error.log. A refusal of anything else, or of
// a "currtime" by a station that took one before, is no such sign.
TEST_F(KEBAP30Test, AStationThatRefusesTimedReleasesGetsPermanentOnes) {
    StationModel model;
    model.oldFirmware = true;
    KebaPeer station(27, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 10;
    ASSERT_EQ(client.Command(ip, "ena 1", true), 0);
    const struct {
        int64_t afterMs;
        const char* wire;  // "" for a read
        int32_t result;
        Texts sent;
    } steps[] = {
        {100, "currtime 8000 1", 0, {"currtime 8000 1", "curr  8000"}},
        {2000, "currtime 8000 1", 0, {}},               // "curr  8000" is held
        {100, "currtime 9000 1", 0, {"curr  9000"}},
        {2000, "", 0, {"report 1", "report 2", "report 3", "report 100"}},
        {3000, "", 0, {"report 2", "report 3", "curr  9000"}},  // the failsafe's refresh
    };
    int n = 0;
    wire.Take();
    for (const auto& step : steps) {
        mono += step.afterMs;
        if (*step.wire) EXPECT_EQ(client.Command(ip, step.wire, false), step.result) << n;
        else EXPECT_EQ(client.ReadRegister(ip), step.result) << n;
        EXPECT_EQ(wire.Take(), step.sent) << "step " << n++;
    }
    const std::vector<std::string> errors = ReadFileLines("Error.log");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(17),
              "KEBA P30 " + station.address + " kennt currtime nicht: Freigaben mit curr");
}

TEST_F(KEBAP30Test, OnlyARefusedTimedReleaseSwitchesToPermanentOnes) {
    StationModel model;
    model.refuse = {"ena 1", "display 0 1 300 0  A", "currtime 9000 1"};
    KebaPeer station(28, model.Answer());
    ASSERT_TRUE(station.Ready());
    Wire wire(station);
    const wxString ip(station.address);
    Regelung.failsafeTimeout = 0;
    EXPECT_EQ(client.Command(ip, "ena 1", false), KEBAP30::Refused);
    EXPECT_EQ(client.Command(ip, "display 0 1 300 0  A", false), KEBAP30::Refused);
    EXPECT_EQ(client.Command(ip, "currtime 8000 1", false), 0);
    EXPECT_EQ(client.Command(ip, "currtime 9000 1", false), KEBAP30::Refused);
    EXPECT_EQ(wire.Take(), (Texts{"ena 1", "display 0 1 300 0  A", "currtime 8000 1",
                                  "currtime 9000 1"}));
    mono += 5000;
    EXPECT_EQ(client.Command(ip, "currtime 9000 1", false), 0);
    EXPECT_EQ(wire.Take(), Texts{"currtime 9000 1"});
    EXPECT_FALSE(FileExists("Error.log"));
}
