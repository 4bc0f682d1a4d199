// The replay of a recorded folder through the real measurement cycle and control.
#include "Nachspiel.h"
#include "Clock.h"
#include "ConfigLines.h"
#include "Globals.h"
#include "LOGClass.h"
#include "Messzyklus.h"
#include "NET.h"
#include "NumberText.h"
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cwchar>

namespace {
constexpr double kVolt = 230;            // per phase
constexpr double kMinMilliamp = 6000;    // least current a car takes
constexpr int32_t kMinute = 60;
constexpr int32_t kSchrittS = 2;         // the control's period while a car is plugged in
// Power below which the battery counts as idle, and a surplus or deficit that a battery with
// room would have taken, W (minute means of the records).
constexpr double kRuhigW = 50;
constexpr double kDeutlichW = 150;
// Capacity assumed for a battery never seen full or empty, at the least, Wh.
constexpr double kAngenommenWh = 5000;
// A car that drew nothing in the last minutes of its session while the sun offered 6 A was full.
constexpr int32_t kVollMinuten = 10;
// A session got less than in reality when it fell short by more than this (Wh, and share).
constexpr double kFehlmengeWh = 100;
constexpr double kFehlanteil = 0.02;

// One car at the station for one session.
struct Fahrzeugmodell {
    Datensatz daten;
    int phasen = 1;
    double maxMilliamp = 16000;
    double bedarfWh = 0;  // what it takes before it is full
};

// The minutes of the recording that lie within [von, bis).
std::pair<size_t, size_t> MinutenZwischen(const std::vector<EnergySample>& m, int32_t von,
                                          int32_t bis) {
    auto kleiner = [](const EnergySample& s, int32_t t) { return s.time < t; };
    const size_t a = std::lower_bound(m.begin(), m.end(), von, kleiner) - m.begin();
    const size_t b = std::lower_bound(m.begin(), m.end(), bis, kleiner) - m.begin();
    return {a, b};
}

const Datensatz* FindeFahrzeug(const Aufzeichnung& a, const wxString& id) {
    for (const Datensatz& d : a.fahrzeuge)
        if (d.ID == id) return &d;
    return nullptr;
}

// The car of a session: the catalogue's vehicle (the session's, else the last chosen), with
// what the records show of it: the most power it drew, and whether it ended full.
Fahrzeugmodell FahrzeugFuer(const Aufzeichnung& a, const Sitzung& s) {
    Fahrzeugmodell f;
    const Datensatz* d = FindeFahrzeug(a, s.fahrzeug);
    if (!d) d = FindeFahrzeug(a, a.letztesFahrzeug);
    if (d) f.daten = *d;
    const auto [von, bis] = MinutenZwischen(a.minuten, s.start, s.ende + kMinute);
    double hoechste = 0;
    for (size_t i = von; i < bis; ++i) hoechste = std::max<double>(hoechste, a.minuten[i].wallbox);
    const int phasen = TruncInt(f.daten.Phasen);
    f.phasen = phasen >= 1 && phasen <= 3 ? phasen : (hoechste > 16 * kVolt + 100 ? 3 : 1);
    f.daten.Phasen = f.phasen;  // the control releases a session's first current for them
    double katalogW = 0;
    if (f.daten.maxLadedauer > 0) katalogW = f.daten.Kapazitaet * 1000 / f.daten.maxLadedauer;
    const double watt = std::max(katalogW, hoechste);
    f.maxMilliamp = watt > 0 ? std::min(32000.0, watt * 1000 / (f.phasen * kVolt)) : 16000;
    f.maxMilliamp = std::max(f.maxMilliamp, kMinMilliamp);
    // Full: drew nothing at the end while the grid took at least 6 A of surplus.
    size_t anfang = std::max(von, bis >= kVollMinuten ? bis - kVollMinuten : 0);
    bool voll = bis - von > kVollMinuten && hoechste >= 100;
    for (size_t i = anfang; voll && i < bis; ++i)
        voll = a.minuten[i].wallbox < 100 && -a.minuten[i].netz >= kMinMilliamp * kVolt / 1000;
    const double kapazitaet = f.daten.Kapazitaet * 1000;
    f.bedarfWh = voll ? s.energie : std::max<double>(kapazitaet, s.energie);
    if (f.bedarfWh <= 0) f.bedarfWh = 1e12;  // nothing known: a car that never fills
    return f;
}

std::string ZeitText(int32_t sekunden) {
    const time_t t = sekunden;
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M", &local);
    return text;
}

double Median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    const size_t n = werte.size();
    return n % 2 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

// The variant's settings applied to the configuration and to the control.
void Einstellen(const Aufzeichnung& a, const Variante& v) {
    CONFIG c = a.config;
    for (const auto& [key, wert] : v.werte)
        for (const ConfigLine& line : kConfigLines)
            if (key == line.key) c.*(line.field) = wxString::FromUTF8(wert.c_str());
    Regelung = cRegelung();
    ConvertControlParameters(c, Regelung);
    // The main window's battery options start so with every program start.
    Regelung.speicherFirst = true;
    Regelung.speicher2Car = false;
    Regelung.speicherMinimum = 100;
    for (const auto& [key, wert] : v.werte) {
        const double zahl = LeadingDouble(wxString::FromUTF8(wert.c_str()));
        if (key == kSpeicherZuerst) Regelung.speicherFirst = zahl != 0;
        if (key == kAutoAusSpeicher) Regelung.speicher2Car = zahl != 0;
        if (key == kSpeicherMinimum) Regelung.speicherMinimum = TruncInt(zahl);
    }
    // The window's power slider starts at the current limit's number, within its range.
    SliderValue = std::clamp(TruncInt(Regelung.maxLadeStrom), 1380, 22000);
}

// Every record of the control as at program start; the devices are the replay's own.
void Zuruecksetzen() {
    Startwerte();
    Session.NetzTimerKeinBezug = 120;  // s, as the start-up sets it
    Messzyklus::Reset();
    // No device for any role: the reads open no socket, and the replay fills the records.
    Anlagenkonfig = CONFIG();
    for (const ConfigLine& line : kConfigLines) Anlagenkonfig.*(line.field) = "";
    for (auto rolle : {&CONFIG::S_Wechselrichter, &CONFIG::S_Solarzaehler, &CONFIG::S_Hauszaehler,
                       &CONFIG::S_Netzzaehler, &CONFIG::S_Wallbox, &CONFIG::S_Wallboxzaehler})
        Anlagenkonfig.*rolle = "Nicht vorhanden";
}

// One replay of the whole recording.
class Lauf {
public:
    Lauf(const Aufzeichnung& a, const Speicherdaten& s, Ergebnis& e,
         const std::function<void(double)>& f)
        : a(a), speicher(s), ergebnis(e), fortschritt(f), inhaltWh(s.startWh),
          jetztS(a.minuten.empty() ? 0 : a.minuten.front().time - kMinute) {}

    bool Ausfuehren(std::string& fehler);
    int32_t Befehl(const wxString& cmd);
    int32_t Jetzt() const { return jetztS; }

private:
    void Minute(size_t i);
    bool Ruhig(const EnergySample& m, int32_t von);
    void MinuteOhneRegelung(const EnergySample& m, bool eingesteckt);
    bool Eingesteckt(int32_t t);
    bool BrauchtZyklen(int32_t von, int32_t bis) const;
    Leistungen Schritt(const EnergySample& m, double dtS, bool eingesteckt);
    void Messwerte(const Leistungen& p, bool eingesteckt);
    void Regeln(int32_t t);
    void SitzungBeenden();
    Bilanz& Monat(int32_t t);
    void Pruefen(const Leistungen& p, double dtS);
    bool MinuteAbschliessen(std::string& fehler);

    const Aufzeichnung& a;
    const Speicherdaten& speicher;
    Ergebnis& ergebnis;
    const std::function<void(double)>& fortschritt;

    double inhaltWh;  // battery content
    bool entsperrt = false;
    double freigegebenMa = 0;
    Fahrzeugmodell fahrzeug;
    double geladenWh = 0;
    double autoW = 0;
    size_t sitzung = 0;
    bool sitzungAktiv = false;
    int32_t jetztS;
    bool geruht = false;  // the last minute passed without control runs, the car at the station
    Leistungen letzte;    // the plant's last step
    Bilanz* monat = nullptr;
    int32_t monatVon = 1, monatBis = 0;
    double zuflussWh = 0, abflussWh = 0;  // the minute's energy in and out, for the balance
};

// The station's side of a command. Wide literals: this runs several times per control run, and
// a narrow one would be converted each time.
int32_t Lauf::Befehl(const wxString& cmd) {
    if (cmd.empty()) return 0;
    const wchar_t erstes = cmd[0].GetValue();
    if (erstes == L'e' && !entsperrt && cmd == L"enable") {
        entsperrt = true;
        ergebnis.gesamt.freigaben++;
        Monat(jetztS).freigaben++;
    } else if (erstes == L'd' && entsperrt && cmd == L"disable") {
        entsperrt = false;
        ergebnis.gesamt.sperrungen++;
        Monat(jetztS).sperrungen++;
    } else if (erstes == L'f' && cmd.StartsWith(L"freigeben ")) {
        freigegebenMa = std::wcstod(cmd.wc_str() + 10, nullptr);
    }
    return 0;
}

Bilanz& Lauf::Monat(int32_t t) {
    if (t >= monatVon && t < monatBis) return *monat;
    const time_t jetzt = t;
    struct tm local {};
    localtime_r(&jetzt, &local);
    monat = &ergebnis.monate[(local.tm_year + 1900) * 100 + local.tm_mon + 1];
    local.tm_mday = 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    monatVon = static_cast<int32_t>(mktime(&local));
    local.tm_mon += 1;
    local.tm_isdst = -1;
    monatBis = static_cast<int32_t>(mktime(&local));
    if (t < monatVon || t >= monatBis) monatVon = monatBis = t;  // clock oddities: no cache
    return *monat;
}

// True while a session's car is at the station at time t; starts and ends the sessions.
bool Lauf::Eingesteckt(int32_t t) {
    const std::vector<Sitzung>& s = a.sitzungen;
    while (sitzung < s.size() && t >= s[sitzung].ende) {
        if (sitzungAktiv) SitzungBeenden();
        ++sitzung;
    }
    if (sitzung == s.size() || t < s[sitzung].start) return false;
    if (!sitzungAktiv) {
        sitzungAktiv = true;
        fahrzeug = FahrzeugFuer(a, s[sitzung]);
        Auto.Daten = fahrzeug.daten;
        geladenWh = 0;
    }
    return true;
}

void Lauf::SitzungBeenden() {
    sitzungAktiv = false;
    const Sitzung& s = a.sitzungen[sitzung];
    Bilanz& m = Monat(s.ende);
    const bool zuWenig = geladenWh < s.energie - std::max(kFehlmengeWh, kFehlanteil * s.energie);
    for (Bilanz* b : {&ergebnis.gesamt, &m}) {
        b->sitzungen++;
        if (zuWenig) b->zuWenig++;
    }
}

bool Lauf::BrauchtZyklen(int32_t von, int32_t bis) const {
    if (entsperrt || Session.status == 1 || Session.status == 2) return true;
    for (size_t j = sitzung; j < a.sitzungen.size() && a.sitzungen[j].start < bis; ++j)
        if (a.sitzungen[j].ende > von) return true;
    return false;
}

// The plant over dt seconds: the car takes what the station releases, up to what it accepts;
// the battery takes the surplus or covers the deficit within its powers and content, as the
// storage system does; the grid balances the rest.
Leistungen Lauf::Schritt(const EnergySample& m, double dtS, bool eingesteckt) {
    Leistungen p;
    p.solar = m.solar;
    p.haus = m.haus;
    p.eingesteckt = eingesteckt;
    if (eingesteckt && entsperrt && freigegebenMa >= kMinMilliamp && geladenWh < fahrzeug.bedarfWh) {
        const double ma = std::min(freigegebenMa, fahrzeug.maxMilliamp);
        p.autoW = std::min(ma * fahrzeug.phasen * kVolt / 1000,
                           (fahrzeug.bedarfWh - geladenWh) * 3600 / dtS);
    }
    const double rest = p.solar - p.haus - p.autoW;
    if (rest > 0)
        p.speicher = std::min({rest, speicher.ladenW,
                               (speicher.kapazitaetWh - inhaltWh) * 3600 / dtS});
    else
        p.speicher = std::max({rest, -speicher.entladenW, -inhaltWh * 3600 / dtS});
    inhaltWh = std::clamp(inhaltWh + p.speicher * dtS / 3600, 0.0, speicher.kapazitaetWh);
    p.netz = p.haus + p.autoW + p.speicher - p.solar;
    geladenWh += p.autoW * dtS / 3600;
    autoW = p.autoW;
    return p;
}

// The records as the devices would have reported them after the step.
void Lauf::Messwerte(const Leistungen& p, bool eingesteckt) {
    Solar.Leistung = p.solar;
    Solar.BatterySOC = speicher.kapazitaetWh > 0 ? TruncInt(100 * inhaltWh / speicher.kapazitaetWh) : 0;
    Solar.Notstrom = 0;
    Haus.Leistung = p.haus;
    Speicher.Leistung = p.speicher;
    Netz.Leistung = p.netz;
    WallboxAnlage& w = WallboxV;
    w.AutoVerbunden = eingesteckt;
    w.plug = eingesteckt ? 7 : 1;
    w.entsperrt = entsperrt;
    w.Maxcurrent = freigegebenMa;
    w.MaxcurrentHW = 32000;
    w.actLeistung = autoW;
    w.EnergieSession = geladenWh;
    const double proPhase = autoW > 0 ? autoW * 1000 / (fahrzeug.phasen * kVolt) : 0;
    w.Strom1 = proPhase;
    w.Strom2 = fahrzeug.phasen >= 2 ? proPhase : 0;
    w.Strom3 = fahrzeug.phasen >= 3 ? proPhase : 0;
    w.Spannung1 = w.Spannung2 = w.Spannung3 = kVolt;
}

void Lauf::Regeln(int32_t t) {
    jetztS = t;
    Messzyklus::Run();
}

void Lauf::Pruefen(const Leistungen& p, double dtS) {
    const double h = dtS / 3600;
    zuflussWh += (p.solar + std::max(p.netz, 0.0)) * h;
    abflussWh += (p.haus + p.autoW + p.speicher + std::max(-p.netz, 0.0)) * h;
}

bool Lauf::MinuteAbschliessen(std::string& fehler) {
    const double differenz = zuflussWh - abflussWh;
    zuflussWh = abflussWh = 0;
    if (std::fabs(differenz) <= 0.01) return true;
    fehler = "Plausibilität: Energie nicht erhalten um " + std::to_string(differenz) +
             " Wh in der Minute bis " + ZeitText(jetztS);
    return false;
}

// A night minute of a session in solar-only mode with the station disabled: the control would
// only repeat its "disable", and nothing it keeps changes but the clock, so the minute passes
// without control runs. Anything that could release current (sun, the battery offered to the
// car, the charge timer, direct mode, an open release) keeps the runs.
bool Lauf::Ruhig(const EnergySample& m, int32_t von) {
    if (m.solar > 0 || entsperrt || !Regelung.nurSonne || Regelung.speicher2Car) return false;
    if (Session.TimerStarted || (Session.status != 1 && Session.status != 2)) return false;
    if (!sitzungAktiv || sitzung >= a.sitzungen.size()) return false;
    const Sitzung& s = a.sitzungen[sitzung];
    return s.start <= von && s.ende > m.time;
}

void Lauf::MinuteOhneRegelung(const EnergySample& m, bool eingesteckt) {
    const int32_t von = m.time - kMinute;
    jetztS = m.time;
    letzte = Schritt(m, kMinute, eingesteckt);
    Verbuche(ergebnis.gesamt, letzte, kMinute);
    Verbuche(Monat(von), letzte, kMinute);
    Pruefen(letzte, kMinute);
}

void Lauf::Minute(size_t i) {
    const EnergySample& m = a.minuten[i];
    const int32_t von = m.time - kMinute;
    if (!BrauchtZyklen(von, m.time)) return MinuteOhneRegelung(m, false);
    if (Ruhig(m, von)) {
        geruht = true;
        return MinuteOhneRegelung(m, true);
    }
    if (geruht) {
        // The control's last run lies one period back, as if it had run all night.
        geruht = false;
        Messwerte(letzte, Eingesteckt(von));
        Regeln(von);
    }
    for (int32_t t = von; t < m.time; t += kSchrittS) {
        letzte = Schritt(m, kSchrittS, Eingesteckt(t));
        Verbuche(ergebnis.gesamt, letzte, kSchrittS);
        Verbuche(Monat(t), letzte, kSchrittS);
        Pruefen(letzte, kSchrittS);
        Messwerte(letzte, Eingesteckt(t + kSchrittS));
        Regeln(t + kSchrittS);
    }
}

bool Lauf::Ausfuehren(std::string& fehler) {
    const size_t n = a.minuten.size();
    for (size_t i = 0; i < n; ++i) {
        Minute(i);
        if (!MinuteAbschliessen(fehler)) return false;
        if (fortschritt && (i % 4096 == 0)) fortschritt(double(i) / n);
    }
    // The program's end closes a session still open, as a car that leaves.
    if (Session.status == 1 || Session.status == 2) {
        WallboxV.AutoVerbunden = false;
        Regeln(jetztS + kSchrittS);
    }
    if (sitzungAktiv) SitzungBeenden();
    if (fortschritt) fortschritt(1);
    const Bilanz& b = ergebnis.gesamt;
    if (b.sonneWh > b.ueberschussWh + 0.01) {
        fehler = "Plausibilität: mehr Sonnenenergie ins Auto (" + std::to_string(b.sonneWh) +
                 " Wh) als übrig war (" + std::to_string(b.ueberschussWh) + " Wh)";
        return false;
    }
    return true;
}
}  // namespace

Speicherdaten SchaetzeSpeicher(const std::vector<EnergySample>& minuten) {
    Speicherdaten s;
    double summe = 0, kleinste = 0, groesste = 0;  // Wh that went in since the first record
    int erstes = 0, letztes = 0;                  // +1 full, -1 empty, 0 none yet
    double beiErstem = 0, beiLetztem = 0;
    std::vector<double> hub;
    for (const EnergySample& m : minuten) {
        s.ladenW = std::max<double>(s.ladenW, m.speicher);
        s.entladenW = std::max<double>(s.entladenW, -m.speicher);
        const double rest = double(m.solar) - m.haus - m.wallbox;
        const bool ruhig = std::abs(m.speicher) < kRuhigW;
        const int ereignis = !ruhig ? 0
                             : rest > kDeutlichW && m.netz < -kDeutlichW   ? 1
                             : rest < -kDeutlichW && m.netz > kDeutlichW ? -1
                                                                           : 0;
        if (ereignis != 0) {
            if (erstes == 0) {
                erstes = ereignis;
                beiErstem = summe;
            }
            // From the last moment of one state to the first of the other: one whole swing.
            if (letztes != 0 && ereignis != letztes) hub.push_back(std::fabs(summe - beiLetztem));
            letztes = ereignis;
            beiLetztem = summe;
        }
        summe += m.speicher / 60.0;
        kleinste = std::min(kleinste, summe);
        groesste = std::max(groesste, summe);
    }
    if (s.ladenW < kRuhigW && s.entladenW < kRuhigW) return Speicherdaten();  // no battery
    // The house rarely asks the battery for all it can give; a storage system's power is the
    // same both ways, so the larger of the two stands for both.
    s.ladenW = s.entladenW = std::max(s.ladenW, s.entladenW);
    s.vollLeerGesehen = !hub.empty();
    s.mindestensWh = groesste - kleinste;
    // Never seen full or empty: it was neither in the recorded time, so the replay gives it room
    // on both sides of what it went through.
    s.kapazitaetWh = s.vollLeerGesehen ? Median(hub) : std::max(2 * s.mindestensWh, kAngenommenWh);
    double start = -kleinste + (s.kapazitaetWh - s.mindestensWh) / 2;
    if (erstes == 1) start = s.kapazitaetWh - beiErstem;
    if (erstes == -1) start = -beiErstem;
    s.startWh = std::clamp(start, 0.0, s.kapazitaetWh);
    return s;
}

Speicherdaten SpeicherFuer(const Variante& v, const Speicherdaten& geschaetzt) {
    Speicherdaten s = geschaetzt;
    for (const auto& [key, wert] : v.werte) {
        const double zahl = std::max(0.0, LeadingDouble(wxString::FromUTF8(wert.c_str())));
        if (key == kSpeicherKWh) {
            const double anteil = s.kapazitaetWh > 0 ? s.startWh / s.kapazitaetWh : 0.5;
            s.kapazitaetWh = zahl * 1000;
            s.startWh = anteil * s.kapazitaetWh;
        }
        if (key == kSpeicherKW) s.ladenW = s.entladenW = zahl * 1000;
    }
    return s;
}

Ergebnis Aufgezeichnet(const Aufzeichnung& a) {
    Ergebnis e;
    e.name = "Aufgezeichnet";
    size_t sitzung = 0;
    bool laedt = false;
    int32_t gezaehlt = -1;  // index of the last session counted
    for (const EnergySample& m : a.minuten) {
        const int32_t mitte = m.time - kMinute / 2;
        while (sitzung < a.sitzungen.size() && mitte >= a.sitzungen[sitzung].ende) ++sitzung;
        const bool eingesteckt =
            sitzung < a.sitzungen.size() && mitte >= a.sitzungen[sitzung].start;
        Leistungen p{double(m.solar), double(m.haus), double(m.wallbox), double(m.speicher),
                     double(m.netz), eingesteckt};
        Bilanz& monat = e.monate[MonatVon(mitte)];
        Verbuche(e.gesamt, p, kMinute);
        Verbuche(monat, p, kMinute);
        // The records hold no commands: a start and a stop of charging stand for them.
        const bool jetzt = eingesteckt && m.wallbox >= 100;
        for (Bilanz* b : {&e.gesamt, &monat}) {
            if (jetzt && !laedt) b->freigaben++;
            if (!jetzt && laedt) b->sperrungen++;
            if (eingesteckt && gezaehlt != int32_t(sitzung)) b->sitzungen++;
        }
        if (eingesteckt) gezaehlt = int32_t(sitzung);
        laedt = jetzt;
    }
    return e;
}

bool Nachspielen(const Aufzeichnung& a, const Variante& v, const Speicherdaten& speicher,
                 Ergebnis& ergebnis, std::string& fehler,
                 const std::function<void(double)>& fortschritt) {
    ergebnis = Ergebnis();
    ergebnis.name = v.name;
    // Quiet before the reset: the control reads and writes no state file or log of the plant
    // (an open session kept across a restart, the energy counters) in a replay.
    const bool warLeise = LOGClass::Quiet(true);
    Zuruecksetzen();
    Einstellen(a, v);
    Lauf lauf(a, speicher, ergebnis, fortschritt);
    // The control's clocks follow the replay's time (the monotonic one as seconds x 1000); the
    // station is the replay's own.
    Clock::SetMonoForTesting({});
    Clock::SetForTesting([&lauf] { return lauf.Jetzt(); });
    const auto vorher = NET::commandHook;
    NET::commandHook = [&lauf](const wxString& cmd) { return lauf.Befehl(cmd); };
    const bool ok = lauf.Ausfuehren(fehler);
    LOGClass::Quiet(warLeise);
    NET::commandHook = vorher;
    Clock::SetForTesting({});
    return ok;
}
