// Reading the recorded folder for a replay, with a clear message for each fault.
#include "Aufzeichnung.h"
#include "Fahrzeugzeile.h"
#include "ConfigLines.h"
#include "NumberText.h"
#include "TextFiles.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {
// Cap on the vehicle catalogue: LeseFahrzeuge stops reading once it holds this many entries.
constexpr size_t kMaxFahrzeuge = 20;
// Charging power of a record that shows a car at the station, W; and the longest pause in the
// charging of one session that has no row in "Sessions.csv" (the one still running), s.
constexpr int32_t kLaedtW = 100;
constexpr int32_t kPauseInSitzungS = 3600;

// An empty folder leaves the bare file name, so the file is looked up relative to the working
// directory.
std::string Pfad(const std::string& ordner, const char* datei) {
    return ordner.empty() ? datei : ordner + "/" + datei;
}

// True only for an existing regular file. A directory of that name counts as missing, so callers
// report "fehlt" rather than a read failure.
bool Vorhanden(const std::string& pfad) {
    struct stat info {};
    return stat(pfad.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "Datei: Text" as the user reads it.
std::string Meldung(const char* datei, const std::string& text) {
    return std::string(datei) + ": " + text;
}

// The vehicle's name as it was before the export guarded it against spreadsheet formulas.
wxString Fahrzeugname(const std::string& feld) {
    // Only an apostrophe followed by one of = + - @ is removed: "'=Golf" becomes "=Golf", while
    // "'Golf" and a lone "'" stay as they are.
    std::string text = feld;
    if (text.size() > 1 && text[0] == '\'' && std::string("=+-@").find(text[1]) != std::string::npos)
        text.erase(0, 1);
    return wxString::FromUTF8(text.data(), text.size());
}

// One data row: start, end, duration, energy, grid energy, eco balance, vehicle, model.
bool SitzungAusZeile(const std::string& zeile, Sitzung& s) {
    std::vector<std::string> felder;
    // The row needs at least seven fields, field 6 being the vehicle. Fields 2, 4, 5 and any
    // beyond the seventh are not read.
    if (!CsvFelder(zeile, felder) || felder.size() < 7) return false;
    if (!LokaleZeit(felder[0], s.start) || !LokaleZeit(felder[1], s.ende)) return false;
    // A row that ends before it starts counts as unreadable. Equal start and end pass.
    if (s.ende < s.start) return false;
    const std::string& energie = felder[3];
    // The energy must be plain decimal digits, with no sign, point or space, and at most 9 of
    // them, so std::stoi cannot overflow: the largest accepted, 999999999, is below INT32_MAX.
    if (energie.empty() || energie.find_first_not_of("0123456789") != std::string::npos ||
        energie.size() > 9)
        return false;
    s.energie = std::stoi(energie);
    s.fahrzeug = Fahrzeugname(felder[6]);
    return true;
}

bool LeseEnergie(const std::string& pfad, Aufzeichnung& a, std::string& fehler) {
    if (!Vorhanden(pfad)) {
        fehler = Meldung("Energy.log", "fehlt (" + pfad + ")");
        return false;
    }
    // The callback appends each sample passed to it in the order it arrives. Sorting happens only
    // after all are read.
    if (!ReadEnergyLogFile(wxString::FromUTF8(pfad), [&a](const EnergySample& s) {
            a.minuten.push_back(s);
        })) {
        fehler = Meldung("Energy.log", "nicht lesbar (" + pfad + ")");
        return false;
    }
    // This is checked before the seconds are added and the records sorted, so a file with no
    // readable record fails here instead of giving an empty replay.
    if (a.minuten.empty()) {
        fehler = Meldung("Energy.log", "enthält keinen lesbaren Datensatz");
        return false;
    }
    // A record covers the minute before its stamp, to the second: a session's start and end
    // fall that exactly between the records.
    for (EnergySample& m : a.minuten) m.time += m.sekunde;
    // The program appends in time order; a clock set back leaves stamps out of order, which a
    // replay takes in time order, dropping repeats of the same minute.
    std::stable_sort(a.minuten.begin(), a.minuten.end(),
                     [](const EnergySample& x, const EnergySample& y) { return x.time < y.time; });
    // After the stable sort, std::unique keeps the first record of each stamp in file order and
    // drops the rest. The size taken before it gives the count for the note. Because the seconds
    // were added first, two records only collide when their stamps agree to the second.
    const size_t vorher = a.minuten.size();
    a.minuten.erase(std::unique(a.minuten.begin(), a.minuten.end(),
                                [](const EnergySample& x, const EnergySample& y) {
                                    return x.time == y.time;
                                }),
                    a.minuten.end());
    if (a.minuten.size() < vorher)
        a.hinweise.push_back(Meldung("Energy.log", std::to_string(vorher - a.minuten.size()) +
                                                       " doppelte Minuten übergangen"));
    return true;
}

bool LeseConfig(const std::string& pfad, Aufzeichnung& a, std::string& fehler) {
    std::string bytes;
    // Existence is checked first so that a missing file and an unreadable one give different
    // messages. Either one stops the whole read.
    if (!Vorhanden(pfad)) {
        fehler = Meldung("Config.cfg", "fehlt (" + pfad + ")");
        return false;
    }
    if (!ReadWholeFile(wxString::FromUTF8(pfad), bytes)) {
        fehler = Meldung("Config.cfg", "nicht lesbar (" + pfad + ")");
        return false;
    }
    // A short file is still used: the note only warns, and ParseConfigLines runs on the same bytes
    // either way.
    if (DecodeLines(bytes).size() < 21)
        a.hinweise.push_back(Meldung("Config.cfg", "weniger als 21 Zeilen, fehlende Werte wie "
                                                   "beim Programmstart"));
    ParseConfigLines(bytes, a.config);
    a.config.status = true;
    return true;
}

void LeseSitzungsdatei(const std::string& pfad, Aufzeichnung& a) {
    std::string bytes;
    // A missing file and an unreadable one give the same note. sitzungen then stays empty, so
    // SitzungenErgaenzen builds every session from the energy records.
    if (!Vorhanden(pfad) || !ReadWholeFile(wxString::FromUTF8(pfad), bytes)) {
        a.hinweise.push_back(Meldung("Sessions.csv", "fehlt"));
        return;
    }
    a.sitzungen = LeseSitzungen(bytes, a.hinweise);
}

void LeseFahrzeugdateien(const std::string& ordner, Aufzeichnung& a) {
    std::string bytes;
    const std::string katalog = Pfad(ordner, "Fahrzeuge.cfg");
    if (Vorhanden(katalog) && ReadWholeFile(wxString::FromUTF8(katalog), bytes))
        a.fahrzeuge = LeseFahrzeuge(bytes);
    else
        a.hinweise.push_back(Meldung("Fahrzeuge.cfg", "fehlt: Fahrzeugdaten geschätzt"));
    const std::string letztes = Pfad(ordner, "LastCar.cfg");
    // Only the first decoded line of LastCar.cfg is used. An empty file leaves letztesFahrzeug
    // empty, just as a missing one does.
    if (Vorhanden(letztes) && ReadWholeFile(wxString::FromUTF8(letztes), bytes)) {
        const std::vector<wxString> zeilen = DecodeLines(bytes);
        if (!zeilen.empty()) a.letztesFahrzeug = zeilen[0];
    }
}
}  // namespace

bool CsvFelder(const std::string& zeile, std::vector<std::string>& felder) {
    // The list starts with one empty field, so an empty line gives one empty field and "a," gives
    // two, the second empty.
    felder.assign(1, std::string());
    bool inQuotes = false;
    for (size_t i = 0; i < zeile.size(); ++i) {
        const char c = zeile[i];
        if (inQuotes) {
            // Inside quotes, a doubled quote adds one quote and skips the second, while a single
            // quote ends the quoted part. Example: a,"b,""c""" splits into a and b,"c".
            if (c != '"') felder.back() += c;
            else if (i + 1 < zeile.size() && zeile[i + 1] == '"') felder.back() += zeile[++i];
            else inQuotes = false;
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            felder.emplace_back();
        } else {
            felder.back() += c;
        }
    }
    // A line that ends inside quotes fails, and the fields gathered so far stay in felder.
    return !inQuotes;
}

bool LokaleZeit(const std::string& text, int32_t& sekunden) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char rest = 0;
    // Exactly 19 characters and exactly six conversions are required. The trailing %c catches any
    // character left after the seconds, as in a date written with fewer digits and padded out to
    // 19.
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &rest) != 6)
        return false;
    // The year range keeps the result within int32 seconds. A seconds value of 60 is admitted for
    // a leap second.
    if (y < 1970 || y > 2037 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        s > 60 || h < 0 || mi < 0 || s < 0)
        return false;
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // tm_isdst = -1 lets mktime decide whether daylight saving applied at that local time.
    t.tm_isdst = -1;
    const time_t wert = mktime(&t);
    // mktime signals failure with -1. Times before the epoch or beyond int32 are rejected as well.
    if (wert == time_t(-1) || wert < 0 || wert > INT32_MAX) return false;
    sekunden = static_cast<int32_t>(wert);
    return true;
}

std::vector<Sitzung> LeseSitzungen(const std::string& bytes, std::vector<std::string>& hinweise) {
    std::vector<Sitzung> sitzungen;
    const std::vector<wxString> zeilen = DecodeLines(bytes);
    size_t unlesbar = 0;
    std::string erste;
    for (size_t n = 0; n < zeilen.size(); ++n) {
        const wxScopedCharBuffer utf8 = zeilen[n].utf8_str();
        const std::string zeile(utf8.data(), utf8.length());
        // Empty lines are skipped anywhere. A line beginning "Start," is skipped only as the first
        // line, where it is the header.
        if (zeile.empty() || (n == 0 && zeile.rfind("Start,", 0) == 0)) continue;
        Sitzung s;
        if (SitzungAusZeile(zeile, s)) {
            sitzungen.push_back(s);
        } else if (unlesbar++ == 0) {
            erste = std::to_string(n + 1);
        }
    }
    if (unlesbar > 0)
        hinweise.push_back(Meldung("Sessions.csv", std::to_string(unlesbar) +
                                                       " unlesbare Zeile(n) übergangen, erste: Zeile " +
                                                       erste));
    // The sort is stable, so rows with the same start keep their file order.
    std::stable_sort(sitzungen.begin(), sitzungen.end(),
                     [](const Sitzung& x, const Sitzung& y) { return x.start < y.start; });
    // A session that begins before the last one ended (a clock set back) is cut to start after it.
    size_t ueberlappend = 0;
    for (size_t i = 1; i < sitzungen.size(); ++i) {
        if (sitzungen[i].start >= sitzungen[i - 1].ende) continue;
        ++ueberlappend;
        // Example: after 10:00–11:00, a row of 10:30–10:45 becomes 11:00–11:00 (zero length), and
        // one of 10:30–11:30 becomes 11:00–11:30. Each row is compared with its predecessor as
        // already cut, so a chain of overlaps is pushed along.
        sitzungen[i].start = sitzungen[i - 1].ende;
        sitzungen[i].ende = std::max(sitzungen[i].ende, sitzungen[i].start);
    }
    if (ueberlappend > 0)
        hinweise.push_back(Meldung("Sessions.csv", std::to_string(ueberlappend) +
                                                       " überlappende Session(s) gekürzt"));
    return sitzungen;
}

std::vector<Datensatz> LeseFahrzeuge(const std::string& bytes) {
    std::vector<Datensatz> fahrzeuge;
    for (const wxString& zeile : DecodeLines(bytes)) {
        // Reading stops at 20 entries or at the first line Fahrzeugzeile rejects, whichever comes
        // first. Later lines are never read, even valid ones.
        if (fahrzeuge.size() == kMaxFahrzeuge) break;
        Datensatz d;
        if (!Fahrzeugzeile(zeile, d)) break;
        fahrzeuge.push_back(d);
    }
    return fahrzeuge;
}

namespace {
// Sessions the export has no row for yet (the one still running when the folder was read):
// the charging after the last row, split where it pauses for over an hour.
void SitzungenErgaenzen(Aufzeichnung& a) {
    // Only records after the last exported session count. With no session at all, INT32_MIN lets
    // every record through.
    const int32_t nach = a.sitzungen.empty() ? INT32_MIN : a.sitzungen.back().ende;
    std::vector<Sitzung> neu;
    double energie = 0;
    for (const EnergySample& m : a.minuten) {
        // Each record covers the minute before its stamp. It is used only when that minute starts
        // at or after nach and the station drew at least kLaedtW.
        if (m.time - 60 < nach || m.wallbox < kLaedtW) continue;
        // A gap of over an hour between the last charging minute's end and this one's start opens
        // a new session. Example: last end 12:00, next charging record stamped 13:02 starts at
        // 13:01, a gap of 3660 s.
        if (neu.empty() || m.time - 60 - neu.back().ende > kPauseInSitzungS) {
            if (!neu.empty()) neu.back().energie = static_cast<int32_t>(energie);
            neu.push_back(Sitzung{m.time - 60, m.time, 0, a.letztesFahrzeug});
            energie = 0;
        }
        neu.back().ende = m.time;
        // A minute's mean power in W over one minute gives W/60 Wh: 60 records at 6000 W add 6000
        // Wh. The sum is truncated to whole Wh when the session closes.
        energie += m.wallbox / 60.0;
    }
    if (neu.empty()) return;
    neu.back().energie = static_cast<int32_t>(energie);
    // These sessions start after the last exported end and come from sorted records, so appending
    // them keeps sitzungen in time order.
    a.sitzungen.insert(a.sitzungen.end(), neu.begin(), neu.end());
    a.hinweise.push_back(Meldung("Energy.log", std::to_string(neu.size()) +
                                                   " Session(s) ohne Zeile in Sessions.csv ergänzt "
                                                   "(noch laufend oder nicht exportiert)"));
}
}  // namespace

bool LeseAufzeichnung(const std::string& ordner, Aufzeichnung& a, std::string& fehler) {
    // The output is cleared first, so a failure leaves no data from an earlier call.
    a = Aufzeichnung();
    // Config.cfg is read before Energy.log, so when both are missing the message names Config.cfg.
    if (!LeseConfig(Pfad(ordner, "Config.cfg"), a, fehler)) return false;
    if (!LeseEnergie(Pfad(ordner, "Energy.log"), a, fehler)) return false;
    LeseSitzungsdatei(Pfad(ordner, "Sessions.csv"), a);
    LeseFahrzeugdateien(ordner, a);
    // This runs last because it needs the last session's end and letztesFahrzeug from the steps
    // above.
    SitzungenErgaenzen(a);
    return true;
}
