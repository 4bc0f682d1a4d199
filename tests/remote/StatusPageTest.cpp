// The status page: the request reader and the answers as tables, then the real server on
// loopback with curl and headless Chromium.
#include "HttpRequest.h"
#include "RemoteAccess.h"
#include "RemoteTestSupport.h"
#include "StatusPage.h"
#include "StatusServer.h"
#include <functional>
#include "Clock.h"
#include "LoginDelay.h"
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <ctime>

namespace {
// A full state whose numbers the later tests expect to find again, among them gridPower -250 as
// 250 W fed in, offeredCurrent 14000 as 14 A and sessionEnergy 7250 Wh as 7,25 kWh.
RemoteState Sample() {
    RemoteState s;
    s.pvPower = 5400;
    s.homePower = 650;
    s.gridPower = -250;
    s.batteryPower = -1200;
    s.batterySoc = 71;
    s.mode = "sonne";
    s.connected = true;
    s.charging = true;
    s.chargePower = 3350;
    s.offeredCurrent = 14000;
    s.maxCurrent = 16000;
    s.sessionEnergy = 7250;
    s.sessionGridEnergy = 350;
    s.sessionSolarPercentage = 95;
    // The quotes and angle brackets test escaping, both in the page's script and in the JSON.
    s.vehicle = "ID.3 Pro <\"Familie\">";
    s.stationStatus = "WB: lädt";
    s.siteRead = s.stationRead = s.siteCurrent = s.stationCurrent = true;
    s.maxLadeStrom = 16000;
    // A current time, so the JSON test's updated > 0 holds.
    s.updated = std::time(nullptr);
    return s;
}

// "user:password" in Base64, as a browser sends it.
std::string Basic(const std::string& credentials) {
    // Standard Base64 with '=' padding. Every 3 input bytes become 4 characters: "egal:geheim" has
    // 11 bytes, so 3 full groups and a last one of 2 bytes give 16 characters ending in one '='.
    // Empty credentials give "".
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < credentials.size(); i += 3) {
        // The group's first byte goes into bits 16 to 23, and the missing bytes of a short last
        // group stay zero.
        unsigned chunk = static_cast<unsigned char>(credentials[i]) << 16;
        if (i + 1 < credentials.size()) chunk |= static_cast<unsigned char>(credentials[i + 1]) << 8;
        if (i + 2 < credentials.size()) chunk |= static_cast<unsigned char>(credentials[i + 2]);
        // n is how many real bytes this group has (1 to 3), which decides how many '=' close it.
        const size_t n = std::min<size_t>(3, credentials.size() - i);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += n > 1 ? alphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? alphabet[chunk & 63] : '=';
    }
    return out;
}

// A request as the server hands it on; every field may be changed by a case.
HttpRequest Request(const std::string& method, const std::string& path,
                    const std::string& authorization = "") {
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.host = "192.0.2.20:8080";
    r.local = "192.0.2.20";
    r.peer = "192.0.2.7";
    r.authorization = authorization;
    return r;
}

// A write as the page's own script sends it.
HttpRequest Write(const std::string& path, const std::string& body,
                  const std::string& authorization) {
    // Origin equal to the page's own address, Sec-Fetch-Site same-origin and a JSON content type:
    // the three marks the write cases take away one at a time.
    HttpRequest r = Request("POST", path, authorization);
    r.origin = "http://192.0.2.20:8080";
    r.fetchSite = "same-origin";
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// "-" when there is no command, otherwise "Modus sonne", "Modus direkt" or "Ladestrom
// <milliamperes>", followed by " über " and the command's source.
std::string Described(const std::optional<RemoteCommand>& c) {
    if (!c) return "-";
    return (c->kind == RemoteCommand::Kind::Modus
                ? std::string("Modus ") + (c->nurSonne ? "sonne" : "direkt")
                : "Ladestrom " + std::to_string(c->strom)) +
           " über " + c->quelle;
}
}  // namespace

TEST(StatusPageAnswer, StatusOfEachRequest) {
    const std::string right = "Basic " + Basic("egal:geheim");
    // In these cases the first field of PageRules is the password, the second lets writes through
    // and the third lists extra names the Host may carry.
    const PageRules open{"", false, {}};
    const PageRules guarded{"geheim", false, {}};
    const PageRules writable{"geheim", true, {"pellumo.fritz.box"}};
    // Takes the request by value and returns the changed copy, so each case is a one-line variant
    // of a base request.
    auto with = [](HttpRequest r, const std::function<void(HttpRequest&)>& change) {
        change(r);
        return r;
    };
    // The table pins the order of the checks. A foreign Host gives 421 even with the right
    // password, and behind a password an unknown path gives 401, not 404. The Basic scheme matches
    // in any case and after leading blanks, the user name is ignored, and the password must match
    // whole: "geheimX" fails. Writes are checked for the password (401), then the origin, the
    // fetch site and the content type (403), then the body: a current must be a JSON whole number,
    // and 100001 is refused while 10000 passes.
    const struct {
        const char* what;
        HttpRequest request;
        PageRules rules;
        int status;
        const char* command;
    } cases[] = {
        {"page", Request("GET", "/"), open, 200, "-"},
        {"state", Request("GET", "/api/state"), open, 200, "-"},
        {"HEAD is a GET without body", Request("HEAD", "/api/state"), open, 200, "-"},
        {"read-only POST", Request("POST", "/api/state"), open, 405, "-"},
        {"read-only write path", Request("POST", "/api/mode"), open, 405, "-"},
        {"PUT", Request("PUT", "/api/state"), open, 405, "-"},
        {"unknown path", Request("GET", "/api/state/set"), open, 404, "-"},
        {"outside the folder", Request("GET", "/../Fernzugriff.cfg"), open, 404, "-"},
        {"no password sent", Request("GET", "/"), guarded, 401, "-"},
        {"wrong password", Request("GET", "/", "Basic " + Basic("egal:falsch")), guarded, 401, "-"},
        {"password with more", Request("GET", "/", "Basic " + Basic("egal:geheimX")), guarded, 401, "-"},
        {"other scheme", Request("GET", "/", "Bearer geheim"), guarded, 401, "-"},
        {"not Base64", Request("GET", "/", "Basic %%%"), guarded, 401, "-"},
        {"right password", Request("GET", "/", right), guarded, 200, "-"},
        {"scheme in any case", Request("GET", "/api/state", "  basic " + Basic(":geheim")), guarded, 200, "-"},
        {"unknown path behind the password", Request("GET", "/nix"), guarded, 401, "-"},
        // The Host: this address, loopback, a name the user entered; nothing else.
        {"foreign host", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "attacker.example"; }), open, 421, "-"},
        {"foreign host with the port", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "attacker.example:8080"; }), open, 421, "-"},
        {"foreign host before the password", with(Request("GET", "/", right), [](HttpRequest& r) { r.host = "evil.test"; }), guarded, 421, "-"},
        {"another address of the network", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "192.0.2.21:8080"; }), open, 421, "-"},
        {"localhost", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "LOCALHOST:8080"; }), open, 200, "-"},
        {"loopback", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "127.0.0.1"; }), open, 200, "-"},
        {"IPv6 loopback", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "[::1]:8080"; }), open, 200, "-"},
        {"IPv6 of this computer", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "[fd00::5]:8080"; r.local = "fd00::5"; }), open, 200, "-"},
        {"IPv4 on an IPv6 socket", with(Request("GET", "/"), [](HttpRequest& r) { r.local = "::ffff:192.0.2.20"; }), open, 200, "-"},
        {"entered name", with(Request("GET", "/", right), [](HttpRequest& r) { r.host = "Pellumo.Fritz.Box.:8080"; }), writable, 200, "-"},
        {"name not entered", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "pellumo.fritz.box"; }), open, 421, "-"},
        {"malformed host", with(Request("GET", "/"), [](HttpRequest& r) { r.host = "192.0.2.20:80a"; }), open, 421, "-"},
        {"no host (HTTP/1.0)", with(Request("GET", "/"), [](HttpRequest& r) { r.host.clear(); }), open, 200, "-"},
        // Writes: allowed, with the password, from the page itself, as JSON.
        {"mode", Write("/api/mode", R"({"mode":"direkt"})", right), writable, 202, "Modus direkt über Statusseite 192.0.2.7"},
        {"mode in any case", Write("/api/mode", R"({"mode":"Sonne"})", right), writable, 202, "Modus sonne über Statusseite 192.0.2.7"},
        {"current", Write("/api/maxCurrent", R"({"maxCurrent":10000})", right), writable, 202, "Ladestrom 10000 über Statusseite 192.0.2.7"},
        {"current as text", Write("/api/maxCurrent", R"({"maxCurrent":"10000"})", right), writable, 400, "-"},
        {"current out of range", Write("/api/maxCurrent", R"({"maxCurrent":100001})", right), writable, 400, "-"},
        {"current with a fraction", Write("/api/maxCurrent", R"({"maxCurrent":6000.5})", right), writable, 400, "-"},
        {"unknown mode", Write("/api/mode", R"({"mode":"auto"})", right), writable, 400, "-"},
        {"no JSON", Write("/api/mode", "mode=direkt", right), writable, 400, "-"},
        {"too large", with(Write("/api/mode", R"({"mode":"direkt"})", right), [](HttpRequest& r) { r.bodyTooLarge = true; }), writable, 413, "-"},
        {"write without password", Write("/api/mode", R"({"mode":"direkt"})", ""), writable, 401, "-"},
        {"write with a wrong password", Write("/api/mode", R"({"mode":"direkt"})", "Basic " + Basic("x:y")), writable, 401, "-"},
        {"write not allowed", Write("/api/mode", R"({"mode":"direkt"})", right), guarded, 405, "-"},
        {"write from another origin", with(Write("/api/mode", R"({"mode":"direkt"})", right), [](HttpRequest& r) { r.origin = "http://attacker.example"; }), writable, 403, "-"},
        {"write without origin", with(Write("/api/mode", R"({"mode":"direkt"})", right), [](HttpRequest& r) { r.origin.clear(); }), writable, 403, "-"},
        {"write from another site", with(Write("/api/mode", R"({"mode":"direkt"})", right), [](HttpRequest& r) { r.fetchSite = "cross-site"; }), writable, 403, "-"},
        {"write as a form", with(Write("/api/mode", R"({"mode":"direkt"})", right), [](HttpRequest& r) { r.contentType = "application/x-www-form-urlencoded"; }), writable, 403, "-"},
        {"GET of a write path", Request("GET", "/api/mode", right), writable, 405, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer comes straight from StatusServer::Answer, with no socket, and a fresh Sample
        // for each case.
        const HttpAnswer answer = StatusServer::Answer(c.request, c.rules, Sample());
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(Described(answer.command), c.command);
        bool challenged = false;
        // The Basic challenge must be sent with every 401 and with nothing else, so 421 and 405
        // answers never open a login prompt.
        for (const auto& [name, value] : answer.headers)
            challenged |= name == "WWW-Authenticate" && value.compare(0, 6, "Basic ") == 0;
        EXPECT_EQ(challenged, c.status == 401);
    }
}

TEST(StatusPageAnswer, PageIsSelfContainedAndHoldsTheStateSafely) {
    for (const bool steuerbar : {false, true}) {
        SCOPED_TRACE(steuerbar);
        // Both variants, read-only and controllable, must refer to nothing outside the page: no
        // "http:", "https:", "//", src=, href= or @import.
        const std::string page = StatusPageHtml(Sample(), steuerbar);
        // Nothing from elsewhere: no address, no linked file; the fetches ask this server.
        for (const char* outside : {"http:", "https:", "//", "src=", "href=", "@import"})
            EXPECT_EQ(page.find(outside), std::string::npos) << outside;
        // The state is fetched by relative path and read again every 2000 ms.
        EXPECT_NE(page.find("fetch(\"/api/state\""), std::string::npos);
        EXPECT_NE(page.find("setInterval(hole,2000)"), std::string::npos);
        // A vehicle name cannot end the script element it is built into.
        EXPECT_EQ(page.find("<\"Familie\">"), std::string::npos);
        // Controls only where writes are allowed.
        for (const char* control : {"<button", "<input", "method:\"POST\""})
            EXPECT_EQ(page.find(control) != std::string::npos, steuerbar) << control;
        // In neither variant is there a form; the controls send their writes through the script's
        // POST.
        EXPECT_EQ(page.find("<form"), std::string::npos);
    }
}

// A fixture with its own free port per test. TearDown stops the remote access and sets the test
// clock back, so a replaced clock never carries over into the next test.
class StatusServerTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (!HaveTool("/usr/bin/curl")) GTEST_SKIP() << "curl is not installed (scripts/setup)";
        // FreePort only gives a port that was free a moment ago; the server binds it later, in
        // Apply.
        port = FreePort();
    }
    void TearDown() override {
        access.Stop();
        Clock::SetMonoForTesting(nullptr);
        ScratchDirTest::TearDown();
    }
    // Only the HTTP port and the password are set; every other setting keeps its default.
    Fernzugriff Settings(const char* passwort = "") const {
        Fernzugriff s;
        s.HttpPort = port;
        s.HttpPasswort = passwort;
        return s;
    }
    // curl's status code and body for a request.
    std::string Curl(const std::string& arguments) {
        // The body lands in the file "body" in the current folder, and -w prints only the status
        // code. The member path follows the "/", and each call is cut off after 8 s.
        return RunCommand("curl -s --max-time 8 -o body -w '%{http_code}' " + arguments +
                          " http://127.0.0.1:" + std::to_string(port) + "/" + path);
    }
    // Counts the lines of Error.log that contain the text; an empty text counts every line.
    size_t ErrorLines(const std::string& text) const {
        size_t n = 0;
        for (const std::string& l : ReadFileLines("Error.log")) n += l.find(text) != std::string::npos;
        return n;
    }
    // Applies the settings with the test's own command handler.
    void Apply(const Fernzugriff& settings) {
        // The handler only collects, under commandsLock, so a copy taken by Commands() never
        // overlaps a push.
        access.onCommand = [this](const RemoteCommand& c) {
            std::lock_guard<std::mutex> guard(commandsLock);
            commands.push_back(c);
        };
        access.Apply(settings);
    }
    // A copy taken under the lock, which the test can read while commands may still arrive.
    std::vector<RemoteCommand> Commands() {
        std::lock_guard<std::mutex> guard(commandsLock);
        return commands;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
    RemoteAccess access;
    int port = 0;
    std::string path;
    std::mutex commandsLock;
    std::vector<RemoteCommand> commands;
    // A monotonic clock in milliseconds that the tests move by hand. It is atomic because the
    // clock lambda may be called on a thread other than the test's.
    std::atomic<int64_t> monoMs{1000000};
};

TEST_F(StatusServerTest, ApiStateIsOneJsonDocumentWithTheMqttNames) {
    access.Apply(Settings());
    access.Publish(Sample());
    path = "api/state";
    ASSERT_EQ(Curl(""), "200");
    // Prints the sorted keys on one line, then chosen values. The last three are updated > 0,
    // current and age.
    const std::string script =
        "python3 -c 'import json,sys; d=json.load(open(\"body\", encoding=\"utf-8\")); "
        "print(\" \".join(sorted(d))); print(d[\"pvPower\"], d[\"gridPower\"], d[\"mode\"], "
        "d[\"connected\"], d[\"sessionEnergy\"], d[\"vehicle\"], d[\"stationStatus\"], "
        "d[\"updated\"] > 0, d[\"current\"], d[\"age\"])'";
    EXPECT_EQ(RunCommand(script),
              "age batteryChargeEnergy batteryDischargeEnergy batteryPower batterySoc chargePower "
              "charging connected current gridExportEnergy gridImportEnergy gridPower homePower "
              "maxCurrent maxCurrentLimit mode offeredCurrent pvEnergy pvPower sessionEnergy "
              "sessionGridEnergy sessionSolarPercentage stationStatus totalEnergy updated vehicle\n"
              "5400 -250 sonne True 7250 ID.3 Pro <\"Familie\"> WB: lädt True True 0\n");
    // Before the first reading the plant's values are null, not 0; old ones are not current.
    RemoteState unread = Sample();
    // With no site reading, pvPower and gridPower must become null, printed by Python as None.
    // With neither current flag set, current is False, and the age becomes 31.
    unread.siteRead = unread.siteCurrent = false;
    unread.stationCurrent = false;
    unread.readingsAge = 31;
    access.Publish(unread);
    ASSERT_EQ(Curl(""), "200");
    // Runs the script twice and keeps what follows the first newline, that is the value line
    // alone.
    EXPECT_EQ(RunCommand(script).substr(RunCommand(script).find('\n') + 1),
              "None None sonne True 7250 ID.3 Pro <\"Familie\"> WB: lädt True False 31\n");
}

// HEAD (-I) is answered like GET on both paths, while POST and DELETE get 405 and an unknown path
// 404.
TEST_F(StatusServerTest, OnlyGetOnKnownPathsIsServed) {
    access.Apply(Settings());
    const struct {
        const char* path;
        const char* arguments;
        const char* status;
    } cases[] = {
        {"", "", "200"},
        {"api/state", "", "200"},
        {"api/state", "-X POST -d mode=direkt", "405"},
        {"", "-X DELETE", "405"},
        {"api/state", "-I", "200"},
        {"", "-I", "200"},
        {"unbekannt", "", "404"},
    };
    for (const auto& c : cases) {
        path = c.path;
        EXPECT_EQ(Curl(c.arguments), c.status) << c.path << " " << c.arguments;
    }
}

TEST_F(StatusServerTest, PasswordGuardsEveryPath) {
    // The fake clock lets the test skip the wait a wrong password causes, instead of sleeping
    // through it.
    Clock::SetMonoForTesting([this] { return monoMs.load(); });
    access.Apply(Settings("geheim"));
    for (const char* p : {"", "api/state", "unbekannt"}) {
        path = p;
        EXPECT_EQ(Curl(""), "401") << p;
        EXPECT_EQ(Curl("-u jemand:falsch"), "401") << p;
        // All three paths are asked from the same address, so without this step the next wrong
        // password would meet 429 instead of 401.
        monoMs += LoginDelay::kLongestMs;  // past the wait a wrong password costs
    }
    path = "api/state";
    // -D - writes the response headers to standard output, where the realm of the challenge can be
    // checked.
    const std::string headers = RunCommand("curl -s -D - -o /dev/null --max-time 8 http://127.0.0.1:" +
                                           std::to_string(port) + "/api/state");
    EXPECT_NE(headers.find("WWW-Authenticate: Basic realm=\"Pellumo\""), std::string::npos)
        << headers;
    EXPECT_EQ(Curl("-u jemand:geheim"), "200");
    // The right password does not make a POST allowed: writes are off in these settings, so 405.
    EXPECT_EQ(Curl("-u jemand:geheim -X POST -d x"), "405");
    path = "";
    // An empty user name is accepted as long as the password is right.
    EXPECT_EQ(Curl("-u :geheim"), "200");
}

TEST_F(StatusServerTest, NothingListensWithTheDefaults) {
    if (!HaveTool("/usr/bin/ss")) GTEST_SKIP() << "ss is not installed (iproute2)";
    access.Apply(Fernzugriff());
    access.Publish(Sample());
    // The trailing comma keeps pid 12 from matching a line of pid 123.
    const std::string mine = "pid=" + std::to_string(::getpid()) + ",";
    const std::string listening = RunCommand("ss -ltnupH");
    EXPECT_EQ(listening.find(mine), std::string::npos) << listening;
    EXPECT_FALSE(access.HttpListening());
    EXPECT_FALSE(access.MqttConnected());
    // The check sees a listener of ours when there is one.
    access.Apply(Settings());
    // Makes sure the ss check would see a listener of this process if there were one.
    EXPECT_NE(RunCommand("ss -ltnupH").find(mine), std::string::npos);
}

// The blocker binds and listens on the port first, so the server cannot take it.
TEST_F(StatusServerTest, PortInUseIsLoggedOnceAndTriedAgainOnTheNextApply) {
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    access.Apply(Settings());
    // Publishing after the failed Apply must not log "belegt" a second time.
    access.Publish(Sample());
    EXPECT_FALSE(access.HttpListening());
    EXPECT_EQ(ErrorLines("belegt"), 1u) << ReadFileBytes("Error.log");
    ::close(blocker);
    access.Apply(Settings());
    EXPECT_TRUE(access.HttpListening());
    path = "api/state";
    EXPECT_EQ(Curl(""), "200");
    // An empty text counts all lines: the successful second Apply added none to the one failure
    // line.
    EXPECT_EQ(ErrorLines(""), 1u);
}

TEST_F(StatusServerTest, ASilentOrFloodingClientCannotHoldTheServer) {
    access.Apply(Settings());
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The silent connection sends nothing and stays open while the normal request is made.
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Served at once beside the silent one.
    const auto start = std::chrono::steady_clock::now();
    path = "api/state";
    EXPECT_EQ(Curl(""), "200");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // The silent connection is closed without an answer once its time is up.
    char byte = 0;
    // kTimeoutS + 3 lets the server's own close come first. A socket timeout would make recv
    // return -1 and fail the check for 0, which means an orderly close without a byte.
    const timeval limit{StatusServer::kTimeoutS + 3, 0};
    ::setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0);
    // The one-second margin allows for the server's timeout not matching the test's start exactly.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(StatusServer::kTimeoutS - 1));
    ::close(silent);
    // A head that never ends is cut off at the limit.
    const std::string flood = RunCommand(
        "python3 -c 'import socket; s=socket.create_connection((\"127.0.0.1\", " +
        std::to_string(port) +
        ")); s.sendall(b\"GET / HTTP/1.1\\r\\nX: \" + b\"a\" * 100000); "
        "print(s.recv(100).split(b\"\\r\\n\")[0].decode())'");
    // 100000 bytes of one header with no end must be answered 431 on the first line, rather than
    // read on.
    EXPECT_EQ(flood, "HTTP/1.1 431 Request Header Fields Too Large\n");
}

TEST_F(StatusServerTest, PhoneSizedPageInChromiumShowsTheValues) {
    if (!HaveTool("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
    access.Apply(Settings());
    access.Publish(Sample());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    // A phone-sized window of 412 x 915, and a virtual time budget of 3000 ms that lets the page's
    // script fetch the state and write it in.
    const std::string options =
        "/usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--virtual-time-budget=3000 --window-size=412,915 ";
    // The DOM after the script ran: the numbers it wrote in German notation.
    const std::string dom = RunCommand(options + "--user-data-dir='" + dir + "/profile1' --dump-dom " +
                                       url + " 2>/dev/null", 60);
    // German notation: 5400 W as "5.400 W", 7250 Wh as "7,25 kWh", 14000 mA as "14 A", gridPower
    // -250 as "250 W" under Netz (Einspeisung), and mode sonne as "Nur Sonne".
    for (const char* shown : {">5.400 W<", ">Netz (Einspeisung)<", ">250 W<", ">Nur Sonne<",
                              ">7,25 kWh<", ">14 A<", ">95 %<", ">WB: lädt<"})
        EXPECT_NE(dom.find(shown), std::string::npos) << shown << "\n" << dom.substr(0, 3000);
    const char* folder = std::getenv("ORVENTO_SHOT_DIR");
    // The screenshot goes to ORVENTO_SHOT_DIR when that is set, otherwise into the scratch folder.
    const std::string shot = (folder ? std::string(folder) : dir) + "/Fernzugriff_page.png";
    RunCommand(options + "--user-data-dir='" + dir + "/profile2' --screenshot='" + shot + "' " +
                   url + " >/dev/null 2>&1",
               60);
    const std::string png = ReadFileBytes(shot);
    ASSERT_GT(png.size(), 24u);
    // Reads a big-endian 32-bit number. In a PNG the 8-byte signature, the chunk length and the
    // type "IHDR" come first, so the width is at byte 16 and the height at byte 20.
    auto number = [&](size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(number(16), 412);  // width and height from the PNG header
    EXPECT_EQ(number(20), 915);
}

TEST_F(StatusServerTest, TheHostHeaderDecidesWhetherThePageAnswers) {
    Fernzugriff settings = Settings();
    // The entered names are separated by a comma and a blank.
    settings.HttpNamen = "pellumo.fritz.box, wallbox";
    access.Apply(settings);
    path = "api/state";
    const struct {
        const char* host;
        const char* status;
    } cases[] = {
        {"attacker.example", "421"}, {"attacker.example:" , "421"}, {"192.0.2.20", "421"},
        {"localhost", "200"}, {"127.0.0.1", "200"}, {"pellumo.fritz.box", "200"},
        {"WALLBOX", "200"}, {"wallbox.attacker.example", "421"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Curl(std::string("-H 'Host: ") + c.host + "'"), c.status) << c.host;
}

TEST_F(StatusServerTest, WrongPasswordsMakeTheirAddressWaitAndAreLoggedOnceAnHour) {
    Clock::SetMonoForTesting([this] { return monoMs.load(); });
    access.Apply(Settings("geheim"));
    path = "api/state";
    // Each step: milliseconds on, the password sent ("" none), the source address, the status.
    const struct {
        int64_t ms;
        const char* password;
        const char* from;
        const char* status;
    } steps[] = {
        {0, "falsch", "127.0.0.1", "401"},
        {0, "falsch", "127.0.0.1", "429"},  // not checked during the wait
        {500, "geheim", "127.0.0.1", "429"},  // not even the right one
        {0, "", "127.0.0.1", "401"},          // the login prompt itself is no guess
        {0, "geheim", "127.0.0.2", "200"},    // another address does not wait
        {500, "falsch", "127.0.0.1", "401"},  // 1 s on: checked again, now 2 s to wait
        {1999, "falsch", "127.0.0.1", "429"},
        {1, "geheim", "127.0.0.1", "200"},    // the right one ends the waiting
        {0, "falsch", "127.0.0.1", "401"},
    };
    for (const auto& s : steps) {
        monoMs += s.ms;
        const std::string login = *s.password ? std::string("-u x:") + s.password : "";
        EXPECT_EQ(Curl(login + " --interface " + s.from), s.status)
            << s.password << " from " << s.from << " at " << monoMs.load();
    }
    EXPECT_EQ(ErrorLines("Statusseite: falsches Passwort von 127.0.0.1"), 1u)
        << ReadFileBytes("Error.log");
    monoMs += 3600 * 1000;
    EXPECT_EQ(Curl("-u x:falsch"), "401");
    EXPECT_EQ(ErrorLines("falsches Passwort"), 2u);
}

TEST_F(StatusServerTest, APageOpenBeyondThisComputerWithoutPasswordIsLoggedAtStart) {
    const struct {
        const char* adresse;
        const char* passwort;
        size_t lines;
    } cases[] = {
        {"0.0.0.0", "", 1}, {"0.0.0.0", "geheim", 0}, {"127.0.0.1", "", 0}, {"127.0.0.2", "", 0},
    };
    for (const auto& c : cases) {
        ::unlink("Error.log");
        Fernzugriff settings = Settings(c.passwort);
        settings.HttpAdresse = c.adresse;
        access.Apply(settings);
        EXPECT_TRUE(access.HttpListening()) << c.adresse;
        EXPECT_EQ(ErrorLines("im Heimnetz offen ohne Passwort"), c.lines)
            << c.adresse << " '" << c.passwort << "'";
        access.Stop();
    }
}

TEST_F(StatusServerTest, FiftySlowClientsDoNotHoldANormalRequest) {
    access.Apply(Settings());
    access.Publish(Sample());
    // Each scenario: how many source addresses the 50 slow clients share.
    for (const int addresses : {50, 1}) {
        SCOPED_TRACE(std::to_string(addresses) + " addresses");
        const std::string script =
            "import socket,sys,time\n"
            "held=[]\n"
            "for i in range(50):\n"
            "    s=socket.socket(); s.bind(('127.0.0.%d'%(2+i%" + std::to_string(addresses) +
            "),0))\n"
            "    s.connect(('127.0.0.1'," + std::to_string(port) + ")); held.append(s)\n"
            "print('offen',flush=True)\n"
            "for second in range(8):\n"
            "    for s in held:\n"
            "        try: s.send(b'G')\n"
            "        except OSError: pass\n"
            "    time.sleep(1)\n";
        WriteFileBytes("slow.py", script);
        Process slow;
        slow.Start({"python3", "slow.py"}, dir + "/slow.out");
        ASSERT_TRUE(WaitUntil([&] { return slow.Output().find("offen") != std::string::npos; }, 10000))
            << slow.Output();
        // By now the clients have been sending for 1.5 s, so the server is holding 50 unfinished
        // requests.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // they keep trickling
        const std::string seconds = RunCommand("curl -s --max-time 8 -o /dev/null -w '%{http_code} %{time_total}' " + Url() + "api/state");
        std::printf("a normal request beside 50 slow clients from %d address(es): %s s\n",
                    addresses, seconds.c_str());
        // -w prints "code seconds", so the first four characters must be "200 " and the rest is
        // the total time.
        ASSERT_EQ(seconds.substr(0, 4), "200 ");
        EXPECT_LT(std::stod(seconds.substr(4)), 0.5);
    }
}

TEST_F(StatusServerTest, WritesNeedTheSettingThePasswordAndThePagesOrigin) {
    const std::string origin = "-H 'Origin: http://127.0.0.1:" + std::to_string(port) + "' ";
    const std::string json = "-H 'Content-Type: application/json' ";
    const struct {
        int fernsteuerung;
        const char* passwort;
        std::string arguments;
        const char* status;
        size_t commands;
    } cases[] = {
        {1, "geheim", "-u x:geheim " + origin + json + "-d '{\"mode\":\"direkt\"}'", "202", 1},
        {1, "geheim", "-u x:geheim " + json + "-d '{\"mode\":\"direkt\"}'", "403", 0},
        {1, "geheim", "-u x:geheim -H 'Origin: http://attacker.example' " + json + "-d '{\"mode\":\"direkt\"}'", "403", 0},
        {1, "geheim", "-u x:geheim " + origin + "-d 'mode=direkt'", "403", 0},
        {1, "geheim", origin + json + "-d '{\"mode\":\"direkt\"}'", "401", 0},
        {0, "geheim", "-u x:geheim " + origin + json + "-d '{\"mode\":\"direkt\"}'", "405", 0},
        {1, "", origin + json + "-d '{\"mode\":\"direkt\"}'", "405", 0},
    };
    path = "api/mode";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Fernzugriff settings = Settings(c.passwort);
        settings.Fernsteuerung = c.fernsteuerung;
        // Emptied before each case's Apply, so the count holds that case's commands only; Stop at
        // the end makes the next Apply start anew.
        commands.clear();
        Apply(settings);
        EXPECT_EQ(Curl(c.arguments), c.status);
        EXPECT_EQ(Commands().size(), c.commands);
        if (!Commands().empty()) {
            EXPECT_FALSE(Commands()[0].nurSonne);
            // The source names the page and the client's address, here 127.0.0.1.
            EXPECT_EQ(Commands()[0].quelle, "Statusseite 127.0.0.1");
        }
        access.Stop();
    }
}

namespace {
// Runs scripts in the page in headless Chromium; one result (JSON) per script.
std::vector<std::string> InChromium(const std::string& dir, const std::string& url,
                                    const std::string& authorization,
                                    const std::vector<std::string>& scripts) {
    // Calls the helper script with the Chromium path, a profile folder, the URL, the Authorization
    // value and each script as a further argument in double quotes.
    std::string command = "python3 '" + SourcePath("tests/remote/chromium_steps.py") +
                          "' /usr/bin/chromium '" + dir + "/profile' '" + url + "' '" +
                          authorization + "'";
    for (const std::string& s : scripts) command += " \"" + s + "\"";
    const std::string out = RunCommand(command + " 2>&1", 90);
    std::vector<std::string> lines;
    // Splits on '\n'; text after the last newline is dropped.
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

// A click, then the page's answer line once the write has come back.
std::string Click(const std::string& before, const char* button) {
    // The caller's reset runs first, then the click. The returned Promise looks at #antwort every
    // 50 ms and resolves with its text once that is no longer empty.
    return before + "document.getElementById('" + button + "').click();" +
           "new Promise(r=>{const t=()=>{const a=document.getElementById('antwort').textContent;"
           "a?r(a):setTimeout(t,50);};t();})";
}
}  // namespace

TEST_F(StatusServerTest, ThePagesButtonsClickedInChromiumReachTheControl) {
    if (!HaveTool("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
    Fernzugriff settings = Settings("geheim");
    settings.Fernsteuerung = 1;
    Apply(settings);
    access.Publish(Sample());
    // Clearing the answer before each click makes every Promise wait for its own reply instead of
    // finding the last "gesendet".
    const std::string reset = "document.getElementById('antwort').textContent='';";
    // The slider's maximum should read "16" for Sample's 16000 mA. The page sends the 10 A entered
    // as 10000, and the three clicks give three commands in order.
    const std::vector<std::string> shown = InChromium(
        dir, Url(), "Basic " + Basic("pellumo:geheim"),
        {"document.getElementById('grenze').max", Click(reset, "direkt"),
         Click(reset + "document.getElementById('grenze').value='10';", "setzen"),
         Click(reset, "nurSonne")});
    EXPECT_EQ(shown, (std::vector<std::string>{"\"16\"", "\"gesendet\"", "\"gesendet\"",
                                               "\"gesendet\""}));
    if (const char* folder = std::getenv("ORVENTO_SHOT_DIR"))
        InChromium(dir, Url(), "Basic " + Basic("pellumo:geheim"),
                   {std::string("screenshot:") + folder + "/Fernzugriff_steuerung.png"});
    // The same text Described builds, here for each collected command in the order the clicks
    // arrived.
    std::vector<std::string> got;
    for (const RemoteCommand& c : Commands())
        got.push_back((c.kind == RemoteCommand::Kind::Modus
                           ? std::string("Modus ") + (c.nurSonne ? "sonne" : "direkt")
                           : "Ladestrom " + std::to_string(c.strom)) +
                      " über " + c.quelle);
    EXPECT_EQ(got, (std::vector<std::string>{"Modus direkt über Statusseite 127.0.0.1",
                                             "Ladestrom 10000 über Statusseite 127.0.0.1",
                                             "Modus sonne über Statusseite 127.0.0.1"}));
}

TEST_F(StatusServerTest, InChromiumAReadOnlyPageHasNoButtonsAndOldReadingsAreFlagged) {
    if (!HaveTool("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
    Apply(Settings());
    // No current station reading and readings 40 s old: the page must show its error banner.
    RemoteState old = Sample();
    old.stationCurrent = false;
    old.readingsAge = 40;
    access.Publish(old);
    const std::string banner = "getComputedStyle(document.getElementById('fehler')).display";
    const std::vector<std::string> shown =
        InChromium(dir, Url(), "",
                   {"document.querySelectorAll('button,input').length", banner,
                    "document.getElementById('fehler').textContent"});
    // A read-only page has no button or input at all, and the banner is displayed with "Keine
    // aktuellen Daten".
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "\"block\"", "\"Keine aktuellen Daten\""}));
    // Current readings: the banner goes once the page has fetched them.
    access.Publish(Sample());
    // A fresh run against the current state; once the page has fetched it, the banner is hidden.
    EXPECT_EQ(InChromium(dir, Url(), "", {banner}), (std::vector<std::string>{"\"none\""}));
}
