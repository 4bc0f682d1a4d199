// orvento-replay: the user's recorded folder replayed through the real control, once with the
// settings as they are and once per variant, answered as a table or as CSV.
#include "Aufzeichnung.h"
#include "Ausgabe.h"
#include "Nachspiel.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Printed on stdout for the help and on stderr after a wrong call.
const char kAufruf[] =
    "Aufruf: orvento-replay [--ordner DIR] [--von JJJJ-MM-TT] [--bis JJJJ-MM-TT]\n"
    "                      [--variante \"NAME: SCHLÜSSEL=WERT,SCHLÜSSEL=WERT\"]... [--csv] [--monat]\n"
    "                      [--fortschritt]\n"
    "Spielt Energy.log und Sessions.csv aus DIR (Vorgabe: der Arbeitsordner) mit der Regelung\n"
    "des Programms nach: einmal wie eingestellt (Config.cfg) und einmal je Variante.\n"
    "SCHLÜSSEL: jeder Schlüssel der Config.cfg, dazu Speicher_kWh, Speicher_kW,\n"
    "Speicher_zuerst, Fahrzeug_aus_Speicher, Speicher_Minimum.\n";

struct Optionen {
    std::string ordner = ".";
    std::string von, bis;
    std::vector<Variante> varianten;
    bool csv = false, monat = false, fortschritt = false;
};

// Appends midnight and reads the date as local time; for the end of the range it moves to the next
// day's midnight, so "--bis 2024-01-31" ends at 1 February 00:00.
bool Datum(const std::string& text, bool ende, int32_t& sekunden) {
    // The day's start (or the next day's start for the end of the range) in local time.
    if (!LokaleZeit(text + "T00:00:00", sekunden)) return false;
    if (!ende) return true;
    struct tm t {};
    const time_t s = sekunden;
    localtime_r(&s, &t);
    // mktime normalises the overflowing day into the next month or year, and tm_isdst = -1 lets it
    // choose daylight saving, so a day with a clock change still ends at local midnight.
    t.tm_mday += 1;
    t.tm_isdst = -1;
    sekunden = static_cast<int32_t>(mktime(&t));
    return true;
}

// 0 to go on, else the exit code (1 for a wrong call, 0 after the help).
int LeseOptionen(int argc, char** argv, Optionen& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool mitWert = arg == "--ordner" || arg == "--von" || arg == "--bis" ||
                             arg == "--variante";
        // Checked before argv[++i], so a value option given as the last argument does not read
        // past argv.
        if (mitWert && i + 1 >= argc) {
            std::fprintf(stderr, "%s braucht einen Wert\n%s", arg.c_str(), kAufruf);
            return 1;
        }
        if (arg == "--ordner") o.ordner = argv[++i];
        else if (arg == "--von") o.von = argv[++i];
        else if (arg == "--bis") o.bis = argv[++i];
        else if (arg == "--csv") o.csv = true;
        else if (arg == "--monat") o.monat = true;
        else if (arg == "--fortschritt") o.fortschritt = true;
        else if (arg == "--variante") {
            Variante v;
            std::string fehler;
            if (!LeseVariante(argv[++i], v, fehler)) {
                std::fprintf(stderr, "%s\n", fehler.c_str());
                return 1;
            }
            o.varianten.push_back(v);
        } else if (arg == "--hilfe" || arg == "-h" || arg == "--help") {
            std::fputs(kAufruf, stdout);
            // -1 marks the help; main turns it into exit code 0.
            return -1;
        } else {
            std::fprintf(stderr, "Unbekannte Option \"%s\"\n%s", arg.c_str(), kAufruf);
            return 1;
        }
    }
    return 0;
}

// Keeps the records and sessions within [von, bis).
bool Zeitraum(const Optionen& o, Aufzeichnung& a) {
    // A date not given leaves its bound at the extreme, so that side of the range stays open.
    int32_t von = INT32_MIN, bis = INT32_MAX;
    if ((!o.von.empty() && !Datum(o.von, false, von)) || (!o.bis.empty() && !Datum(o.bis, true, bis))) {
        std::fprintf(stderr, "Datum nicht lesbar: erwartet JJJJ-MM-TT\n");
        return false;
    }
    std::vector<EnergySample> minuten;
    for (const EnergySample& m : a.minuten)
        if (m.time > von && m.time <= bis) minuten.push_back(m);
    a.minuten.swap(minuten);
    std::vector<Sitzung> sitzungen;
    for (const Sitzung& s : a.sitzungen)
        if (s.ende > von && s.start < bis) sitzungen.push_back(s);
    a.sitzungen.swap(sitzungen);
    if (a.minuten.empty()) {
        std::fprintf(stderr, "Energy.log: keine Datensätze im gewählten Zeitraum\n");
        return false;
    }
    return true;
}

// A private working folder: whatever the control writes lands there, never in the user's.
struct Arbeitsordner {
    std::string pfad;
    // The folder to return to before deleting the private one.
    char vorher[PATH_MAX] = {};
    bool Anlegen() {
        const char* tmp = getenv("TMPDIR");
        // Uses TMPDIR when it is set and not empty, else /tmp; mkdtemp writes the created name
        // over the X's in muster.
        std::string muster = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvento-replay-XXXXXX";
        if (!getcwd(vorher, sizeof vorher) || !mkdtemp(muster.data())) return false;
        pfad = muster;
        // pfad is set before chdir, so the destructor removes the folder even if changing into it
        // fails.
        return chdir(pfad.c_str()) == 0;
    }
    ~Arbeitsordner() {
        if (pfad.empty()) return;
        // If the former folder cannot be entered again, the private folder and its files are left
        // in place.
        if (vorher[0] && chdir(vorher) != 0) return;
        if (DIR* d = opendir(pfad.c_str())) {
            // Only the folder's direct entries are unlinked; a subfolder would make the final
            // rmdir fail and keep the folder.
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    unlink((pfad + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(pfad.c_str());
    }
};

// The terminal's progress bar, drawn once a run has taken a second; or machine-readable lines
// ("fortschritt VARIANTE VON PROZENT") for the review window.
class Fortschritt {
public:
    Fortschritt(bool maschine, size_t laeufe) : maschine(maschine), laeufe(laeufe) {}
    void Zeigen(size_t lauf, const std::string& name, double anteil) {
        // The share over all runs, e.g. 3 runs, lauf 1, anteil 0.5: 100 × 1.5 / 3 = 50 %.
        const int prozent = static_cast<int>(100 * (lauf + anteil) / laeufe);
        if (maschine) {
            // One line per change of percent; the run is counted from 1 here.
            if (prozent != letztes) std::fprintf(stderr, "fortschritt %zu %zu %d\n", lauf + 1, laeufe, prozent);
            letztes = prozent;
            return;
        }
        const double sekunden = std::chrono::duration<double>(Uhr::now() - beginn).count();
        // Drawn only on a terminal, after the first second and when the percent changed; at 50 %
        // the bar has 15 of its 30 marks filled.
        if (!isatty(STDERR_FILENO) || sekunden < 1 || prozent == letztes) return;
        letztes = prozent;
        const int voll = prozent * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d %% %s", std::string(voll, '#').c_str(),
                     std::string(30 - voll, '.').c_str(), prozent, name.c_str());
        gezeichnet = true;
    }
    ~Fortschritt() {
        // Wipes the bar with blanks so that the table printed afterwards starts on a clean line.
        if (gezeichnet) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    using Uhr = std::chrono::steady_clock;
    bool maschine;
    size_t laeufe;
    int letztes = -1;
    bool gezeichnet = false;
    Uhr::time_point beginn = Uhr::now();
};

void SpeicherHinweis(const Speicherdaten& s) {
    // A capacity of zero or less means the records showed no home battery.
    if (s.kapazitaetWh <= 0) {
        std::fprintf(stderr, "Hinweis: kein Hausspeicher in den Aufzeichnungen\n");
        return;
    }
    if (s.vollLeerGesehen)
        std::fprintf(stderr, "Hinweis: Hausspeicher geschätzt %.1f kWh, %.1f kW", s.kapazitaetWh / 1000,
                     s.ladenW / 1000);
    else
        std::fprintf(stderr,
                     "Hinweis: Hausspeicher nie voll oder leer gesehen, mindestens %.1f kWh, "
                     "angenommen %.1f kWh, %.1f kW",
                     s.mindestensWh / 1000, s.kapazitaetWh / 1000, s.ladenW / 1000);
    std::fprintf(stderr, " (ändern mit --variante \"NAME: Speicher_kWh=...,Speicher_kW=...\")\n");
}

int Ausfuehren(const Optionen& o) {
    char pfad[PATH_MAX];
    // Falls back to the folder as typed when realpath cannot resolve it.
    const std::string ordner = realpath(o.ordner.c_str(), pfad) ? pfad : o.ordner;
    Aufzeichnung a;
    std::string fehler;
    if (!LeseAufzeichnung(ordner, a, fehler)) {
        std::fprintf(stderr, "%s\n", fehler.c_str());
        return 2;
    }
    for (const std::string& h : a.hinweise) std::fprintf(stderr, "Hinweis: %s\n", h.c_str());
    if (!Zeitraum(o, a)) return 2;
    // Estimated once from the minutes within the range and shared by every run; SpeicherFuer lets
    // a variant's Speicher_kWh and Speicher_kW replace it.
    const Speicherdaten speicher = SchaetzeSpeicher(a.minuten);
    SpeicherHinweis(speicher);

    // The first run always uses the settings as they are; the variants follow in the order given.
    std::vector<Variante> laeufe{Variante{"Wie eingestellt", {}}};
    laeufe.insert(laeufe.end(), o.varianten.begin(), o.varianten.end());
    std::vector<Ergebnis> ergebnisse;
    {
        // The block ends the folder's life: on leaving it, including the early return with 3, the
        // destructor returns to the former folder and deletes the control's logs before any
        // output.
        Arbeitsordner arbeit;
        if (!arbeit.Anlegen()) {
            std::fprintf(stderr, "Kein privater Arbeitsordner anlegbar\n");
            return 2;
        }
        Fortschritt fortschritt(o.fortschritt, laeufe.size());
        for (size_t i = 0; i < laeufe.size(); ++i) {
            Ergebnis e;
            const auto zeigen = [&](double anteil) { fortschritt.Zeigen(i, laeufe[i].name, anteil); };
            // The first run that fails a plausibility check stops everything with exit code 3, so
            // no table is printed.
            if (!Nachspielen(a, laeufe[i], SpeicherFuer(laeufe[i], speicher), e, fehler, zeigen)) {
                std::fprintf(stderr, "%s: %s\n", laeufe[i].name.c_str(), fehler.c_str());
                return 3;
            }
            ergebnisse.push_back(e);
        }
    }
    // The figures of the recording itself come last, after every replay.
    ergebnisse.push_back(Aufgezeichnet(a));
    const std::string antwort = o.csv ? Csv(ergebnisse, o.monat) : Tabelle(ergebnisse, o.monat);
    std::fputs(antwort.c_str(), stdout);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    Optionen o;
    const int code = LeseOptionen(argc, argv, o);
    // Exit codes: 0 after the help, 1 for a wrong call, 2 when the records, the range or the
    // working folder fail, 3 when a replay fails.
    if (code != 0) return code < 0 ? 0 : code;
    return Ausfuehren(o);
}
