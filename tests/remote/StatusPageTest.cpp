// The status page: the request reader and the answers as tables, then the real server on
// loopback with curl and headless Chromium.
#include "HttpRequest.h"
#include "RemoteAccess.h"
#include "RemoteTestSupport.h"
#include "StatusServer.h"
#include <cstdlib>
#include <ctime>

namespace {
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
    s.vehicle = "ID.3 Pro <\"Familie\">";
    s.stationStatus = "WB: lädt";
    s.updated = std::time(nullptr);
    return s;
}

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// "user:password" in Base64, as a browser sends it.
std::string Basic(const std::string& credentials) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < credentials.size(); i += 3) {
        unsigned chunk = static_cast<unsigned char>(credentials[i]) << 16;
        if (i + 1 < credentials.size()) chunk |= static_cast<unsigned char>(credentials[i + 1]) << 8;
        if (i + 2 < credentials.size()) chunk |= static_cast<unsigned char>(credentials[i + 2]);
        const size_t n = std::min<size_t>(3, credentials.size() - i);
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += n > 1 ? alphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? alphabet[chunk & 63] : '=';
    }
    return out;
}
}  // namespace

TEST(StatusPageAnswer, StatusOfEachRequest) {
    const std::string auth = "Authorization: Basic " + Basic("egal:geheim") + "\r\n";
    const struct {
        std::string request, password, status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "", "HTTP/1.1 200 OK"},
        {"GET /api/state?x=1 HTTP/1.1\r\n\r\n", "", "HTTP/1.1 200 OK"},
        {"GET /api/state HTTP/1.0\n\n", "", "HTTP/1.1 200 OK"},
        {"POST /api/state HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", "", "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD / HTTP/1.1\r\n\r\n", "", "HTTP/1.1 405 Method Not Allowed"},
        {"PUT /api/state HTTP/1.1\r\n\r\n", "", "HTTP/1.1 405 Method Not Allowed"},
        {"GET /api/state/set HTTP/1.1\r\n\r\n", "", "HTTP/1.1 404 Not Found"},
        {"GET /../Fernzugriff.cfg HTTP/1.1\r\n\r\n", "", "HTTP/1.1 404 Not Found"},
        {"GET / HTTP/1.1\r\n\r\n", "geheim", "HTTP/1.1 401 Unauthorized"},
        {"POST / HTTP/1.1\r\n\r\n", "geheim", "HTTP/1.1 401 Unauthorized"},
        {"GET /nix HTTP/1.1\r\n\r\n", "geheim", "HTTP/1.1 401 Unauthorized"},
        {"GET / HTTP/1.1\r\nAuthorization: Basic " + Basic("egal:falsch") + "\r\n\r\n", "geheim",
         "HTTP/1.1 401 Unauthorized"},
        {"GET / HTTP/1.1\r\nAuthorization: Basic " + Basic("egal:geheimX") + "\r\n\r\n", "geheim",
         "HTTP/1.1 401 Unauthorized"},
        {"GET / HTTP/1.1\r\nAuthorization: Bearer geheim\r\n\r\n", "geheim", "HTTP/1.1 401 Unauthorized"},
        {"GET / HTTP/1.1\r\n" + auth + "\r\n", "geheim", "HTTP/1.1 200 OK"},
        {"GET /api/state HTTP/1.1\r\nauthorization:   basic " + Basic(":geheim") + "\r\n\r\n",
         "geheim", "HTTP/1.1 200 OK"},
        {"POST / HTTP/1.1\r\n" + auth + "\r\n", "geheim", "HTTP/1.1 405 Method Not Allowed"},
        {"GET /nix HTTP/1.1\r\n" + auth + "\r\n", "geheim", "HTTP/1.1 404 Not Found"},
        {"GET / HTTP/1.1\r\n", "", "HTTP/1.1 400 Bad Request"},  // the head never ended
        {"GET\r\n\r\n", "", "HTTP/1.1 400 Bad Request"},
        {"GET nix HTTP/1.1\r\n\r\n", "", "HTTP/1.1 400 Bad Request"},
        {"GET / FTP/1.1\r\n\r\n", "", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.1\r\nkein Doppelpunkt\r\n\r\n", "", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.1\r\nX: " + std::string(HttpRequest::kMaxHead, 'a'), "",
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60) + " password " + c.password);
        const std::string answer = StatusServer::Answer(c.request, c.password, Sample());
        EXPECT_EQ(StatusLine(answer), c.status);
        const bool challenged = answer.find("\r\nWWW-Authenticate: Basic ") != std::string::npos;
        EXPECT_EQ(challenged, c.status == "HTTP/1.1 401 Unauthorized");
        if (c.status.find("405") != std::string::npos) {
            EXPECT_NE(answer.find("\r\nAllow: GET\r\n"), std::string::npos);
        }
    }
}

TEST(StatusPageAnswer, PageIsSelfContainedAndHoldsTheStateSafely) {
    const std::string page = StatusServer::Answer("GET / HTTP/1.1\r\n\r\n", "", Sample());
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    // Nothing from elsewhere: no address, no linked file; the one fetch asks this server.
    for (const char* outside : {"http:", "https:", "//", "src=", "href=", "@import"})
        EXPECT_EQ(page.find(outside, page.find("\r\n\r\n")), std::string::npos) << outside;
    EXPECT_NE(page.find("fetch(\"/api/state\""), std::string::npos);
    EXPECT_NE(page.find("setInterval(hole,2000)"), std::string::npos);
    // A vehicle name cannot end the script element it is built into.
    EXPECT_EQ(page.find("<\"Familie\">"), std::string::npos);
    // No control: the page has no form, button or other method than GET.
    for (const char* control : {"<form", "<button", "<input", "method:", "POST"})
        EXPECT_EQ(page.find(control), std::string::npos) << control;
}

class StatusServerTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (!HaveTool("/usr/bin/curl")) GTEST_SKIP() << "curl is not installed (scripts/setup)";
        port = FreePort();
    }
    void TearDown() override {
        access.Stop();
        ScratchDirTest::TearDown();
    }
    Fernzugriff Settings(const char* passwort = "") const {
        Fernzugriff s;
        s.HttpPort = port;
        s.HttpPasswort = passwort;
        return s;
    }
    // curl's status code and body for a request.
    std::string Curl(const std::string& arguments) {
        return RunCommand("curl -s --max-time 8 -o body -w '%{http_code}' " + arguments +
                          " http://127.0.0.1:" + std::to_string(port) + "/" + path);
    }
    size_t ErrorLines(const std::string& text) const {
        size_t n = 0;
        for (const std::string& l : ReadFileLines("Error.log")) n += l.find(text) != std::string::npos;
        return n;
    }
    RemoteAccess access;
    int port = 0;
    std::string path;
};

TEST_F(StatusServerTest, ApiStateIsOneJsonDocumentWithTheMqttNames) {
    access.Apply(Settings());
    access.Publish(Sample());
    path = "api/state";
    ASSERT_EQ(Curl(""), "200");
    const std::string check = RunCommand(
        "python3 -c 'import json,sys; d=json.load(open(\"body\", encoding=\"utf-8\")); "
        "print(\" \".join(sorted(d))); print(d[\"pvPower\"], d[\"gridPower\"], d[\"mode\"], "
        "d[\"connected\"], d[\"sessionEnergy\"], d[\"vehicle\"], d[\"stationStatus\"], "
        "d[\"updated\"] > 0)'");
    EXPECT_EQ(check,
              "batteryPower batterySoc chargePower charging connected gridPower homePower "
              "maxCurrent mode offeredCurrent pvPower sessionEnergy sessionGridEnergy "
              "sessionSolarPercentage stationStatus updated vehicle\n"
              "5400 -250 sonne True 7250 ID.3 Pro <\"Familie\"> WB: lädt True\n");
}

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
        {"api/state", "-I", "405"},
        {"unbekannt", "", "404"},
    };
    for (const auto& c : cases) {
        path = c.path;
        EXPECT_EQ(Curl(c.arguments), c.status) << c.path << " " << c.arguments;
    }
}

TEST_F(StatusServerTest, PasswordGuardsEveryPath) {
    access.Apply(Settings("geheim"));
    for (const char* p : {"", "api/state", "unbekannt"}) {
        path = p;
        EXPECT_EQ(Curl(""), "401") << p;
        EXPECT_EQ(Curl("-u jemand:falsch"), "401") << p;
    }
    path = "api/state";
    const std::string headers = RunCommand("curl -s -D - -o /dev/null --max-time 8 http://127.0.0.1:" +
                                           std::to_string(port) + "/api/state");
    EXPECT_NE(headers.find("WWW-Authenticate: Basic realm=\"Pellumo\""), std::string::npos)
        << headers;
    EXPECT_EQ(Curl("-u jemand:geheim"), "200");
    EXPECT_EQ(Curl("-u jemand:geheim -X POST -d x"), "405");
    path = "";
    EXPECT_EQ(Curl("-u :geheim"), "200");
}

TEST_F(StatusServerTest, NothingListensWithTheDefaults) {
    if (!HaveTool("/usr/bin/ss")) GTEST_SKIP() << "ss is not installed (iproute2)";
    access.Apply(Fernzugriff());
    access.Publish(Sample());
    const std::string mine = "pid=" + std::to_string(::getpid()) + ",";
    const std::string listening = RunCommand("ss -ltnupH");
    EXPECT_EQ(listening.find(mine), std::string::npos) << listening;
    EXPECT_FALSE(access.HttpListening());
    EXPECT_FALSE(access.MqttConnected());
    // The check sees a listener of ours when there is one.
    access.Apply(Settings());
    EXPECT_NE(RunCommand("ss -ltnupH").find(mine), std::string::npos);
}

TEST_F(StatusServerTest, PortInUseIsLoggedOnceAndTriedAgainOnTheNextApply) {
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    access.Apply(Settings());
    access.Publish(Sample());
    EXPECT_FALSE(access.HttpListening());
    EXPECT_EQ(ErrorLines("belegt"), 1u) << ReadFileBytes("Error.log");
    ::close(blocker);
    access.Apply(Settings());
    EXPECT_TRUE(access.HttpListening());
    path = "api/state";
    EXPECT_EQ(Curl(""), "200");
    EXPECT_EQ(ErrorLines(""), 1u);
}

TEST_F(StatusServerTest, ASilentOrFloodingClientCannotHoldTheServer) {
    access.Apply(Settings());
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Served once the silent one's time is up.
    const auto start = std::chrono::steady_clock::now();
    path = "api/state";
    EXPECT_EQ(Curl(""), "200");
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(StatusServer::kRequestMs + 1500));
    // The silent connection was closed without an answer.
    char byte = 0;
    const timeval limit{2, 0};
    ::setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0);
    ::close(silent);
    // A head that never ends is cut off at the limit.
    const std::string flood = RunCommand(
        "python3 -c 'import socket; s=socket.create_connection((\"127.0.0.1\", " +
        std::to_string(port) +
        ")); s.sendall(b\"GET / HTTP/1.1\\r\\nX: \" + b\"a\" * 20000); "
        "print(s.recv(100).split(b\"\\r\\n\")[0].decode())'");
    EXPECT_EQ(flood, "HTTP/1.1 431 Request Header Fields Too Large\n");
}

TEST_F(StatusServerTest, PhoneSizedPageInChromiumShowsTheValues) {
    if (!HaveTool("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed (scripts/setup)";
    access.Apply(Settings());
    access.Publish(Sample());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const std::string options =
        "/usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--virtual-time-budget=3000 --window-size=412,915 ";
    // The DOM after the script ran: the numbers it wrote in German notation.
    const std::string dom = RunCommand(options + "--user-data-dir='" + dir + "/profile1' --dump-dom " +
                                       url + " 2>/dev/null", 60);
    for (const char* shown : {">5.400 W<", ">Netz (Einspeisung)<", ">250 W<", ">Nur Sonne<",
                              ">7,25 kWh<", ">14 A<", ">95 %<", ">WB: lädt<"})
        EXPECT_NE(dom.find(shown), std::string::npos) << shown << "\n" << dom.substr(0, 3000);
    const char* folder = std::getenv("ORVENTO_SHOT_DIR");
    const std::string shot = (folder ? std::string(folder) : dir) + "/Fernzugriff_page.png";
    RunCommand(options + "--user-data-dir='" + dir + "/profile2' --screenshot='" + shot + "' " +
                   url + " >/dev/null 2>&1",
               60);
    const std::string png = ReadFileBytes(shot);
    ASSERT_GT(png.size(), 24u);
    auto number = [&](size_t at) {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(number(16), 412);  // width and height from the PNG header
    EXPECT_EQ(number(20), 915);
}
