// The command orvento-replay as the user runs it: its answer on a small folder whose figures are
// worked out by hand, its messages for wrong calls and damaged folders, and the user's files,
// which it must never change.
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {
struct Antwort {
    int code = -1;
    std::string aus, fehler;
};

// Runs the command in the given folder; at most 60 s.
Antwort Replay(const std::vector<std::string>& argumente, const std::string& in = ".") {
    const std::string aus = in + "/../replay.out", fehler = in + "/../replay.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, aus.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, fehler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char vorher[4096];
    Antwort a;
    if (!getcwd(vorher, sizeof vorher) || chdir(in.c_str()) != 0) return a;
    pid_t pid = -1;
    const bool gestartet = SpawnOwnProgram(&pid, ORVENTO_REPLAY, argumente, &actions);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(chdir(vorher), 0);
    if (!gestartet) return a;
    int status = 0;
    for (int ms = 0; waitpid(pid, &status, WNOHANG) != pid; ms += 10) {
        if (ms > 60000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return a;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    a.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    a.aus = ReadFileBytes(aus);
    a.fehler = ReadFileBytes(fehler);
    return a;
}

std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    size_t a = 0, b;
    while ((b = text.find('\n', a)) != std::string::npos) {
        z.push_back(text.substr(a, b - a));
        a = b + 1;
    }
    return z;
}

// Name and bytes of every file in the folder.
std::map<std::string, std::string> Inhalt(const std::string& ordner) {
    std::map<std::string, std::string> inhalt;
    if (DIR* d = opendir(ordner.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') inhalt[e->d_name] = ReadFileBytes(ordner + "/" + e->d_name);
        closedir(d);
    }
    return inhalt;
}

const char kConfig[] =
    "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\nHauszähler=S10 E3DC\nNetzzähler=S10 E3DC\n"
    "Wallbox=KEBA P30\nWechselrichterIp=127.0.0.2\nSolarzählerIp=127.0.0.2\n"
    "HauszählerIp=127.0.0.2\nNetzzählerIp=127.0.0.2\nWallboxIp=127.0.0.3\n"
    "WallboxZaehler=Nicht vorhanden\nWallboxZaehlerIp=\nNurSonne=1\nStartüberschuss=1500\n"
    "Netz_bei_Ladung=100\nmax_Speicher_Entladung=0\nMaximaler_Bezug_Ladung=200\n"
    "TimerBezugLaden=30\nMaxLadeStrom=16000\nFailsafeTimeout=600\nFailsafeStrom=6000\n";

// Two hours around the turn of a month, no battery; a car plugged in for the last hour of
// November charges 2400 W from a sun of 4000 W with a house of 400 W (1200 W fed in); in
// December's first hour the sun is gone and the house draws 600 W from the grid. Each record
// is stamped at the end of its minute. By hand: car 2.4 kWh, all from the sun; fed in 1.2 kWh;
// drawn 0.6 kWh.
std::string Energie() {
    std::string log;
    char zeile[160];
    for (int k = 1; k <= 120; ++k) {
        const bool nov = k <= 60;
        const int stunde = k < 60 ? 23 : k < 120 ? 0 : 1;
        std::snprintf(zeile, sizeof zeile,
                      "%s %02d:%02d:00 Solar: %d Netz: %d Batterie: 0 Haus: %d Wallbox_P: %d "
                      "Wallbox_Rel: %d\n",
                      k < 60 ? "30-11-2026" : "01-12-2026", stunde, k % 60, nov ? 4000 : 0,
                      nov ? -1200 : 600, nov ? 400 : 600, nov ? 2400 : 0, nov ? 2400 : 0);
        log += zeile;
    }
    return log;
}

class ReplayCommandTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        ordner = dir + "/Orvento";
        mkdir(ordner.c_str(), 0755);
        WriteFileBytes(ordner + "/Config.cfg", kConfig);
        WriteFileBytes(ordner + "/Energy.log", Energie());
        WriteFileBytes(ordner + "/Sessions.csv",
                       "Start,Ende,Dauer [s],Energie [Wh],Netzbezug [Wh],Oekobilanz [%],Fahrzeug,Modell\r\n"
                       "2026-11-30T23:00:00,2026-12-01T00:00:00,3600,2400,0,100,e-Golf 2017,Kompakt\r\n");
        WriteFileBytes(ordner + "/Fahrzeuge.cfg", "e-Golf 2017/Kompakt/1//200/35/11/\n");
        WriteFileBytes(ordner + "/LastCar.cfg", "e-Golf 2017\n");
    }
    std::string ordner;
};

TEST_F(ReplayCommandTest, CsvAnswerWithRecordedFiguresBeside) {
    const Antwort a = Replay({"--ordner", ordner, "--csv", "--variante", "Spät: Startüberschuss=5000"});
    ASSERT_EQ(a.code, 0) << a.fehler;
    const std::vector<std::string> z = Zeilen(a.aus);
    ASSERT_EQ(z.size(), 4u) << a.aus;
    EXPECT_EQ(z[0], "Variante,Auto [kWh],Sonne [kWh],Speicher [kWh],Netz [kWh],Solaranteil [%],"
                    "Einspeisung [kWh],Netzbezug [kWh],Freigaben,Sperrungen,Sessions zu wenig");
    EXPECT_EQ(z[3], "Aufgezeichnet,2.40,2.40,0.00,0.00,100.0,1.20,0.60,1,1,0");
    // As set: a surplus of 3600 W enables the station; the car charges most of the hour, all
    // from the sun, and what it takes is no longer fed in.
    std::vector<std::string> felder;
    std::stringstream wie(z[1]);
    for (std::string f; std::getline(wie, f, ',');) felder.push_back(f);
    ASSERT_EQ(felder.size(), 11u) << z[1];
    EXPECT_EQ(felder[0], "Wie eingestellt");
    EXPECT_GT(std::stod(felder[1]), 2.0);
    EXPECT_EQ(felder[2], felder[1]);
    EXPECT_EQ(felder[5], "100.0");
    EXPECT_NEAR(std::stod(felder[6]) + std::stod(felder[1]), 3.6, 0.02);
    EXPECT_EQ(felder[10], "0");
    // A start surplus above what the sun gives: never enabled, the session short of energy.
    EXPECT_EQ(z[2], "Spät,0.00,0.00,0.00,0.00,0.0,3.60,0.60,0,0,1");
}

TEST_F(ReplayCommandTest, MonthPerLineAndTheTableForPeople) {
    const Antwort a = Replay({"--ordner", ordner, "--csv", "--monat"});
    ASSERT_EQ(a.code, 0) << a.fehler;
    const std::vector<std::string> z = Zeilen(a.aus);
    ASSERT_EQ(z.size(), 5u) << a.aus;
    EXPECT_EQ(z[0].rfind("Variante,Monat,Auto [kWh]", 0), 0u);
    EXPECT_EQ(z[1].rfind("Wie eingestellt,2026-11,", 0), 0u);
    EXPECT_EQ(z[2].rfind("Wie eingestellt,2026-12,0.00,0.00,0.00,0.00,0.0,0.00,0.60,", 0), 0u) << z[2];
    EXPECT_EQ(z[3], "Aufgezeichnet,2026-11,2.40,2.40,0.00,0.00,100.0,1.20,0.00,1,0,0");
    EXPECT_EQ(z[4], "Aufgezeichnet,2026-12,0.00,0.00,0.00,0.00,0.0,0.00,0.60,0,1,0");

    const Antwort t = Replay({"--ordner", ordner});
    ASSERT_EQ(t.code, 0) << t.fehler;
    const std::vector<std::string> tabelle = Zeilen(t.aus);
    ASSERT_EQ(tabelle.size(), 3u) << t.aus;
    EXPECT_EQ(tabelle[0].rfind("Variante         Auto [kWh]  Sonne [kWh]", 0), 0u) << tabelle[0];
    EXPECT_EQ(tabelle[2].rfind("Aufgezeichnet           2,4          2,4", 0), 0u) << tabelle[2];
    // The battery note goes to the error output, so the answer stays clean for other programs.
    EXPECT_NE(t.fehler.find("Hinweis: kein Hausspeicher"), std::string::npos) << t.fehler;
}

// --von and --bis keep whole local days.
TEST_F(ReplayCommandTest, DateRange) {
    const Antwort a = Replay({"--ordner", ordner, "--csv", "--von", "2026-12-01"});
    ASSERT_EQ(a.code, 0) << a.fehler;
    EXPECT_NE(a.aus.find("\nAufgezeichnet,0.00,0.00,0.00,0.00,0.0,0.00,0.60,0,0,0\n"),
              std::string::npos) << a.aus;
    const Antwort b = Replay({"--ordner", ordner, "--csv", "--bis", "2026-11-30"});
    ASSERT_EQ(b.code, 0) << b.fehler;
    EXPECT_NE(b.aus.find("\nAufgezeichnet,2.40,2.40,0.00,0.00,100.0,1.20,0.00,1,0,0\n"),
              std::string::npos) << b.aus;
}

// Wrong calls and unusable folders: a message that says what is wrong, and an exit code.
TEST_F(ReplayCommandTest, WrongCallsAndFoldersAreExplained) {
    struct Fall {
        std::vector<std::string> argumente;
        int code;
        const char* meldung;
    } faelle[] = {
        {{"--ordner", "/nonexistent/folder"}, 2, "Config.cfg: fehlt"},
        {{"--ordner", ordner, "--variante", "X: Startueberschuss=1"}, 1,
         "unbekannter Schlüssel \"Startueberschuss\""},
        {{"--ordner", ordner, "--variante", ": NurSonne=0"}, 1, "Variante ohne Namen"},
        {{"--ordner", ordner, "--variante", "X: NurSonne"}, 1, "\"NurSonne\" ohne \"=\""},
        {{"--ordner", ordner, "--schnell"}, 1, "Unbekannte Option \"--schnell\""},
        {{"--ordner"}, 1, "--ordner braucht einen Wert"},
        {{"--ordner", ordner, "--von", "1.12.2026"}, 2, "Datum nicht lesbar"},
        {{"--ordner", ordner, "--von", "2027-01-01"}, 2, "keine Datensätze im gewählten Zeitraum"},
    };
    for (const Fall& f : faelle) {
        const Antwort a = Replay(f.argumente);
        EXPECT_EQ(a.code, f.code) << f.meldung;
        EXPECT_NE(a.fehler.find(f.meldung), std::string::npos) << a.fehler;
        EXPECT_EQ(a.aus, "") << f.meldung;
    }
    WriteFileBytes(ordner + "/Energy.log", "kaputt\n");
    const Antwort a = Replay({"--ordner", ordner});
    EXPECT_EQ(a.code, 2);
    EXPECT_NE(a.fehler.find("Energy.log: enthält keinen lesbaren Datensatz"), std::string::npos);
}

// The user's folder stays byte for byte as it was, run from elsewhere or from inside it, and
// nothing is added: the control's own logs go to a private folder that is removed afterwards.
TEST_F(ReplayCommandTest, LeavesTheUsersFilesAlone) {
    const std::map<std::string, std::string> vorher = Inhalt(ordner);
    ASSERT_EQ(vorher.size(), 5u);
    const std::string tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0755);
    setenv("TMPDIR", tmp.c_str(), 1);
    const Antwort von = Replay({"--ordner", ordner, "--variante", "Direkt: NurSonne=0"}, dir);
    const Antwort drin = Replay({"--variante", "Direkt: NurSonne=0"}, ordner);
    unsetenv("TMPDIR");
    EXPECT_EQ(von.code, 0) << von.fehler;
    EXPECT_EQ(drin.code, 0) << drin.fehler;
    EXPECT_EQ(von.aus, drin.aus);
    EXPECT_EQ(Inhalt(ordner), vorher);
    EXPECT_TRUE(Inhalt(tmp).empty());
    DIR* d = opendir(tmp.c_str());
    ASSERT_NE(d, nullptr);
    int eintraege = 0;
    while (readdir(d)) ++eintraege;
    closedir(d);
    EXPECT_EQ(eintraege, 2);  // "." and ".." only: the private folder is gone
}
}  // namespace
