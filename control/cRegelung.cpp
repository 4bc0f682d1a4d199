// Charge control: available power, release decision, session accounting and the duration text.
#include "cRegelung.h"
#include "Clock.h"
#include "Globals.h"
#include "NET.h"
#include "NumberText.h"
#include "SessionCsv.h"
#include "Takt.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <wx/intl.h>

namespace {
// Divisor used when every phase that carries current reports 0 V (a broken reading): one
// phase at the nominal 230 V gives the smallest current for a power, so it never over-releases.
constexpr int32_t kFallbackVolt = 230;
// Current below which a phase is not counted as live, mA.
constexpr double kLivePhaseMilliamp = 1000;
// Smallest current a vehicle accepts, mA (IEC 61851); anything below is "no surplus".
constexpr int32_t kMinMilliamp = 6000;
// Answer of the facade to a command the station has no use for: nothing was sent.
constexpr int32_t kNichtAnwendbar = -9;
// Answer of a read for a role that is not present: there is no device to fail.
constexpr int32_t kNichtVorhanden = -10;
// Longest time step of the energy accounting, ms. A longer one (the first run after emergency
// power, a control thread held up) would book minutes at this moment's power.
constexpr int64_t kLaengsterSchrittMs = 10000;
// Time without fresh grid and battery readings after which the surplus counts as unknown, ms.
constexpr int64_t kUnbekanntNachMs = 30000;
// A lack of surplus must last this long before solar-only charging stops, ms: a passing cloud
// must not switch the station's contactor (it wears, and some cars stop taking charge after a
// series of interruptions). Meanwhile the car gets 6 A.
constexpr int64_t kMangelBisSperreMs = 60000;
// Least time between a disable and the next enable in solar-only mode, ms.
constexpr int64_t kSperreBisFreigabeMs = 30000;
// Longest wait for a change of the station's offer to show in the readings, ms: a car starts a
// few seconds after the offer and may take a minute to ramp from 0 to 32 A; one that takes less
// than it is offered never shows the whole change.
constexpr int64_t kEinschwingMs = 60000;
// Nominal voltage of one phase, V: a vehicle's phases before any current flows.
constexpr int32_t kPhasenVolt = 230;

int32_t Clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t Send(const wxString& command) { return NET().SendCMDWallbox(command); }

// Sends a command and keeps its result as the station's status. A command that does not apply
// to the station (the charge controller has no display) tells nothing about it: not kept.
int32_t Befehl(const wxString& command) {
    const int32_t result = Send(command);
    if (result != kNichtAnwendbar) WallboxV.Status = result;
    return result;
}

// A reading counts as fresh when this cycle's read succeeded or the role has no device.
bool Frisch(int32_t status) { return status == 0 || status == kNichtVorhanden; }

// The finished session as a row of "Sessions.csv", with the same figures as the summary line.
SessionCsv::Zeile SessionZeile(const SessionTeil& teil) {
    SessionCsv::Zeile zeile;
    zeile.start = teil.start;
    zeile.ende = teil.ende;
    zeile.dauer = teil.dauer;
    zeile.energie = teil.energie;
    zeile.netzbezug = teil.netzbezug;
    zeile.oekobilanz = teil.oekobilanz;
    zeile.fahrzeug = Auto.Daten.ID;
    zeile.modell = Auto.Daten.Modell;
    return zeile;
}

// The session's first release comes before any current: the chosen vehicle's phases are
// the better guess than the one phase of the idle state, which would release three times
// the surplus to a car that charges on three. The phases' currents decide from the next run.
void PhasenDesFahrzeugs() {
    const int32_t phasen = std::clamp(TruncInt(Auto.Daten.Phasen), 0, 3);
    if (phasen > 0) Session.Summenspannung = kPhasenVolt * phasen;
}

// Current (mA) for a power (W) at the voltage sum, integer arithmetic as the station gets it.
int32_t MilliampFor(int64_t watt, int32_t volt) { return Clamp32(watt * 1000 / volt); }

// Power (W) of a current (mA) at the voltage sum, for the station's display.
wxString WattText(int32_t milliamp, int32_t volt) {
    return wxString::Format(L"%i", Clamp32(int64_t{milliamp} * volt / 1000));
}

// Caps a target by the control's maximum current and by the user's power slider.
int32_t CapTarget(int32_t ziel, double maxLadeStrom, int32_t volt) {
    if (ziel >= maxLadeStrom) ziel = TruncInt(maxLadeStrom);
    const int32_t slider = Regelung.Grenzstrom(SliderValue, volt);
    if (slider <= ziel) ziel = slider;
    return ziel;
}
}  // namespace

int32_t cRegelung::Grenzstrom(int32_t slider, int32_t volt) const {
    if (fernStrom > 0 && slider == fernSlider) return fernStrom;
    return MilliampFor(slider, volt);
}

// Sum of the voltages of the phases carrying more than 1000 mA; 230 V while no session runs.
void cRegelung::Phasenspannung() {
    int32_t& summe = Session.Summenspannung;
    if (Session.status == 0 || Session.status == 5) {
        summe = 230;
    } else if (WallboxV.Strom1 > kLivePhaseMilliamp || WallboxV.Strom2 > kLivePhaseMilliamp ||
               WallboxV.Strom3 > kLivePhaseMilliamp) {
        summe = 0;
        if (WallboxV.Strom1 > kLivePhaseMilliamp) summe = TruncInt(summe + WallboxV.Spannung1);
        if (WallboxV.Strom2 > kLivePhaseMilliamp) summe = TruncInt(summe + WallboxV.Spannung2);
        if (WallboxV.Strom3 > kLivePhaseMilliamp) summe = TruncInt(summe + WallboxV.Spannung3);
    }
    if (summe <= 0) summe = kFallbackVolt;
}

// Battery power counted as available for the car, after the two battery rules.
int32_t cRegelung::Speicheranteil() const {
    int32_t speichertemp = TruncInt(Speicher.Leistung);
    if (speicherFirst && Speicher.Leistung > 0 && Solar.BatterySOC <= speicherMinimum)
        speichertemp = 0;  // the battery keeps its charging power
    if (speicher2Car && Solar.BatterySOC >= speicherMinimum)
        speichertemp = TruncInt(maxSpeicherEntladung + Speicher.Leistung);
    return speichertemp;
}

// Times how long the grid and battery readings have failed; the available power is built from
// them, and a failed read leaves the last values in the records. A reading is fresh only when
// the read that should have produced it succeeded whole.
void cRegelung::MesswerteZaehlen(int64_t jetztMs) {
    if (letzteFrischeMs == Session.kein) letzteFrischeMs = jetztMs - kZyklusMs;
    if (Frisch(netzLesung) && Frisch(speicherLesung)) {
        letzteFrischeMs = jetztMs;
        if (!ueberschussUnbekannt) return;
        ueberschussUnbekannt = false;
        wegenFehlzyklenGesperrt = false;
        clogg.LogEntry(_("Netz- und Speicherwerte wieder vorhanden"));
        return;
    }
    if (ueberschussUnbekannt) return;
    if (jetztMs - letzteFrischeMs < kUnbekanntNachMs) return;
    ueberschussUnbekannt = true;
    clogg.LogEntry(_(L"Keine Netz- und Speicherwerte: Überschussladen angehalten"));
}

// How the control counts the station's power, and why.
//
// The available power is the station's power plus what the grid and the battery leave over.
// The charge controller has no meter: its client estimates the power as released current x
// live phases x 230 V, as if the car drew it the moment it is released. A real car starts
// seconds later and then ramps for seconds more; counted at once, the estimate added power the
// car did not yet draw to the surplus, and the release climbed again before the car had
// followed (15, 30, 32 A). The KEBA measures, but its report runs one report behind, so a car
// still ramping looks smaller than it is and the release fell while the car climbed.
//
// The rule: every change of the station's offer (a new current, an enable, a disable) opens a
// change. While it is open, the station counts as its power before the change plus the part of
// the change the readings confirm: the rise of the house's whole consumption (sun plus grid
// draw minus battery charging, so that a cloud does not count as the car) since the last
// reading before the change, held between 0 and the whole change. A station with a meter counts
// at least what its meter shows of a rise and at most what it shows of a fall.
// The change has shown when the car has settled within 1 A of the offer, as the meter shows it
// or, without a meter, as the readings confirm it. At the latest it ends after kEinschwingMs
// (a car that takes less than it is offered does not settle near the offer). From then on
// a station with a meter counts its meter; one without keeps what the readings confirmed, but
// never more than the offer, until the next change.
// While a change is open the release does not rise (AnstiegWarten); a fall acts at once. The
// time rules (the hold before a disable, the wait after one, the grid assistance) stay as they
// are.
void cRegelung::StationsleistungZaehlen() {
    if (gezaehlt) return;
    gezaehlt = true;
    Phasenspannung();
    const bool misst = NET::StationZaehltEnergie();
    const double gemessen = WallboxV.actLeistung;  // without a meter: the client's estimate
    const bool bietet = WallboxV.entsperrt && WallboxV.AutoVerbunden && WallboxV.Maxcurrent > 0;
    const double angebotMa = bietet ? WallboxV.Maxcurrent : 0;
    const double angebot = angebotMa * Session.Summenspannung / 1000;
    // The house's whole consumption with the car, from the balance of the readings; with the
    // sun in it, a passing cloud does not look like the car.
    const bool mitSolar = Solar.Status == 0;
    const bool frisch = Frisch(netzLesung) && Frisch(speicherLesung);
    const double bilanz = Netz.Leistung - Speicher.Leistung + (mitSolar ? Solar.Leistung : 0);
    if (!bietet) {
        aenderung.offen = false;
        gezaehlteLeistung = misst ? gemessen : 0;
    } else {
        if (angebotMa != angebotVorher) {
            aenderung.offen = true;
            aenderung.basis = angebotVorher > 0 ? gezaehlteLeistung : (misst ? gemessen : 0);
            const bool vorher = bilanzVorherGueltig && bilanzVorherMitSolar == mitSolar;
            aenderung.bilanz = vorher ? bilanzVorher : bilanz;
            aenderung.mitSolar = mitSolar;
            aenderung.seitMs = Clock::MonoMs();
        }
        const bool vergleichbar = frisch && mitSolar == aenderung.mitSolar;
        if (aenderung.offen)
            AenderungBestaetigen(angebot, gemessen, bilanz, vergleichbar);
        else if (misst)
            gezaehlteLeistung = gemessen;
    }
    angebotVorher = angebotMa;
    gemessenVorher = gemessen;
    if (frisch) {
        bilanzVorher = bilanz;
        bilanzVorherMitSolar = mitSolar;
        bilanzVorherGueltig = true;
    }
    if (!misst) WallboxV.actLeistung = gezaehlteLeistung;
}

// One open change: what the readings confirm of it, and whether it has shown.
void cRegelung::AenderungBestaetigen(double angebot, double gemessen, double bilanz,
                                     bool frisch) {
    const bool misst = NET::StationZaehltEnergie();
    const double gezaehltVorher = gezaehlteLeistung;  // the last run's count
    const double erwartet = angebot - aenderung.basis;
    const double unten = std::min(0.0, erwartet), oben = std::max(0.0, erwartet);
    if (frisch)
        gezaehlteLeistung = aenderung.basis + std::clamp(bilanz - aenderung.bilanz, unten, oben);
    if (misst) {
        const double zaehler = std::clamp(gemessen - aenderung.basis, unten, oben);
        gezaehlteLeistung = erwartet >= 0 ? std::max(gezaehlteLeistung, aenderung.basis + zaehler)
                                          : std::min(gezaehlteLeistung, aenderung.basis + zaehler);
    }
    const double toleranz = Session.Summenspannung;  // W of 1 A on the live phases
    // A change has shown once the car has stopped moving near the offer: the meter (one report
    // behind, so at the earliest a run after the change was seen) or what the readings confirm.
    const double jetzt = misst ? gemessen : gezaehlteLeistung;
    const double vorher = misst ? gemessenVorher : gezaehltVorher;
    const bool ruhig =
        Clock::MonoMs() > aenderung.seitMs && std::abs(jetzt - vorher) <= toleranz / 10;
    if (ruhig && std::abs(jetzt - angebot) <= toleranz) {
        aenderung.offen = false;
        gezaehlteLeistung = jetzt;
    } else if (Clock::MonoMs() - aenderung.seitMs >= kEinschwingMs) {
        // The car takes at most what it is offered: after a fall that the readings did not
        // show (the house's own consumption can hide it) the offer is the better count.
        aenderung.offen = false;
        gezaehlteLeistung = misst ? gemessen : std::min(angebot, gezaehlteLeistung);
    }
}

// A rise of the release waits while the last change of the station's offer has not shown.
bool cRegelung::AnstiegWarten(int32_t ziel) const {
    return WallboxV.entsperrt && aenderung.offen && letzteFreigabe > 0 && ziel > letzteFreigabe;
}

int32_t cRegelung::regeln() {
    fortsetzung.Laden();
    StationsleistungZaehlen();
    const int32_t result = Lauf();
    gezaehlt = false;
    return result;
}

int32_t cRegelung::Lauf() {
    const int32_t now = Clock::Now();
    const int64_t jetztMs = Clock::MonoMs();
    MesswerteZaehlen(jetztMs);
    const int32_t speichertemp = Speicheranteil();

    if (Solar.Notstrom == 1) {
        Send(L"Anzeige Notstrom!");
        if (WallboxV.entsperrt) {
            Send(L"disable");
            Sperren();
            clogg.LogEntry(_("Notstrombetrieb erkannt"));
        }
        return -1;
    }

    avlLeistung = gezaehlteLeistung - Netz.Leistung + speichertemp - Ladebilanz;
    Session.verfuegbarP = avlLeistung;
    Session.oldtime = Session.newtime;
    Session.newtime = now;
    Session.oldMono = Session.newMono == Session.kein ? jetztMs - kZyklusMs : Session.newMono;
    Session.newMono = jetztMs;

    if (WallboxV.AutoVerbunden) return Verbunden(now);
    return NichtVerbunden(now);
}

int32_t cRegelung::Verbunden(int32_t now) {
    if (Session.Startzeit == 0 || Session.status > 3) SessionStart(now);
    // The station has not told yet whether it holds the session of before the restart.
    if (Session.Startzeit == 0) return 0;
    if (Session.TimerStarted) Ladetimer(now);
    Session.currentP = WallboxV.actLeistung;

    modusGewechselt = nurSonne && !warNurSonne;
    warNurSonne = nurSonne;
    if (!nurSonne) mangelSeitMs = Session.kein;
    if (nurSonne && ueberschussUnbekannt) {
        UeberschussUnbekannt();
    } else if (nurSonne) {
        wegenFehlzyklenGesperrt = false;
        if (NurSonneFreigabe() != 0) return -10;
    } else {
        wegenFehlzyklenGesperrt = false;
        DirektFreigabe();
    }

    Session.Sessiondauer = Dauer(Session.StartMono, Session.newMono);
    Session.geladeneW = WallboxV.EnergieSession;
    Energiebilanz();
    // A station without an energy counter of its own (the charge controller) gets the energy
    // the control integrates from the car's power.
    if (!NET::StationZaehltEnergie()) Session.geladeneW = Session.Ladungcount / 3600;
    fortsetzung.Merken();
    return 0;
}

void cRegelung::SessionStart(int32_t now) {
    switch (fortsetzung.Entscheiden(true, stationLesung == 0, now)) {
    case SessionFortsetzung::Urteil::Warten:
        return;
    case SessionFortsetzung::Urteil::Fortsetzen:
        fortsetzung.Uebernehmen(now);
        SessionFortsetzen();
        return;
    case SessionFortsetzung::Urteil::Neu: {
        SessionAnlage alt;
        if (fortsetzung.Nachtragen(alt)) Buchen(alt);
        break;
    }
    case SessionFortsetzung::Urteil::Keine:
        break;
    }
    Session.Startzeit = now;
    Session.StartMono = Session.newMono;
    Session.Endzeit = 0;
    Session.EndMono = Session.kein;
    Session.status = 1;
    PhasenDesFahrzeugs();
    Auto.Zuladung = 0;
    clogg.LogEntry(_("Fahrzeug verbunden"));
    clogg.LogEntrySession(_("Session gestartet"));
    Session.geladeneW = 0;
    Send(L"Start");
    Session.oldMono = Session.newMono;  // the session's first run books no energy
    Session.Ladungcount = 0;
    Session.Bezugcount = 0;
    // Nothing charged yet is nothing from the grid; without this a session that never draws
    // power would end with the previous session's balance in its summary.
    Session.Oekobilaz = 100;
    Session.gebuchtW = Session.gebuchtNetzW = Session.gebuchtBis = 0;
}

// The session of before the restart goes on: its start, energy and grid share are back in the
// records; the station hears "Start" again, as the program's stop told it "Stop".
void cRegelung::SessionFortsetzen() {
    PhasenDesFahrzeugs();
    Auto.Zuladung = 0;
    clogg.LogEntry(_("Session fortgesetzt"));
    clogg.LogEntrySession(_("Session fortgesetzt"));
    Send("Start");
}

// Chooses the mode from the timer's target: surplus only until the time the vehicle needs to
// reach the target level at full power, then direct.
void cRegelung::Ladetimer(int32_t now) {
    if (Auto.Daten.maxLadedauer == 0) {
        // The timer ends here, so the warning comes once; the window shows it after its cycle.
        Session.TimerStarted = false;
        hinweis = _(L"Keine maximale Ladedauer eingetragen!\nOder kein Fahrzeug gewählt!");
        return;
    }
    const int64_t noetig = int64_t{Session.ZielProzent} - Auto.Zuladung - Session.Vorladung;
    if (noetig < 1) {
        nurSonne = true;
        Session.TimerStarted = false;
        return;
    }
    // A target that is not a valid date cannot be met; surplus only never draws from the grid.
    if (!Session.TimerTarget.IsValid()) {
        nurSonne = true;
        return;
    }
    const int64_t dauer = TruncInt(Auto.Daten.maxLadedauer * noetig / 100 * 60 * 60);
    const int64_t ziel = (Session.TimerTarget.GetValue() / 1000).GetValue();
    nurSonne = now < ziel - dauer;
}

// Solar-only release; returns the station's status, non-zero when the release failed.
int32_t cRegelung::NurSonneFreigabe() {
    const int32_t volt = Session.Summenspannung;
    int32_t ziel = CapTarget(MilliampFor(TruncInt(avlLeistung), volt), maxLadeStrom, volt);

    if (ziel >= kMinMilliamp) {
        Session.status = 2;
        NetzBezugZuruecksetzen();
        KeinBezugAbwarten();
        mangelSeitMs = Session.kein;
        if (!WallboxV.entsperrt && -Netz.Leistung >= initBilanz && FreigabeErlaubt())
            Befehl(L"enable");
        if (AnstiegWarten(ziel)) ziel = letzteFreigabe;
        Freigeben(ziel);
        if (WallboxV.Status != 0) return WallboxV.Status;
        Befehl(L"Anzeige " + WattText(ziel, volt));
        return 0;
    }

    // Below 6 A: grid assistance tops the surplus up to 6 A, for a limited time per stretch.
    // The car's power and the grid draw are already in the surplus; what assistance adds is
    // the tolerated draw, so it holds exactly while the grid draw stays within maxBezug.
    MangelBeginnt();
    ziel = TruncInt(ziel + maxBezug * 1000 / volt);
    const int64_t budget = int64_t{TruncInt(timerBezug)} * 60;
    if (WallboxV.entsperrt && Session.NetzTimerBezug < budget && ziel >= kMinMilliamp &&
        Session.NetzTimerKeinBezug == 0) {
        ziel = kMinMilliamp;
        NetzBezugZaehlen();
        Freigeben(ziel);
        Send(L"Anzeige " + WattText(ziel, volt));
    } else if (WallboxV.entsperrt && MangelHalten()) {
        Freigeben(kMinMilliamp);
        Send(L"Anzeige " + WattText(kMinMilliamp, volt));
    } else {
        Befehl(L"disable");
        Sperren();
        Send(L"Anzeige Sonne?");
    }
    return 0;
}

// Notes when the surplus began to lack (also while grid assistance covers it). A lack right
// after the mode turned to solar only counts as old: the user's switch stops charging at once.
void cRegelung::MangelBeginnt() {
    if (mangelSeitMs != Session.kein) return;
    mangelSeitMs = modusGewechselt ? Session.newMono - kMangelBisSperreMs : Session.newMono;
}

// True while a lack of surplus is young enough to be a passing cloud.
bool cRegelung::MangelHalten() const {
    return Session.newMono - mangelSeitMs < kMangelBisSperreMs;
}

bool cRegelung::FreigabeErlaubt() const {
    return letzteSperreMs == Session.kein ||
           Session.newMono - letzteSperreMs >= kSperreBisFreigabeMs;
}

// A disable of a station that was charging starts the wait before the next enable; the
// repeats to a station that reads disabled already switch nothing.
void cRegelung::Sperren() {
    if (WallboxV.entsperrt) letzteSperreMs = Session.newMono;
    mangelSeitMs = Session.kein;
}

// Solar-only control without fresh grid and battery readings: the surplus is unknown, so the
// station is disabled once, as for too little surplus, and nothing is released after that.
// Charging resumes through the start rule once readings return.
void cRegelung::UeberschussUnbekannt() {
    // The "disable" goes again each run while the station still reports itself enabled or
    // the last one failed: one lost datagram must not leave the last release standing.
    if (wegenFehlzyklenGesperrt && !WallboxV.entsperrt && !sperreFehlgeschlagen) return;
    const bool erstesMal = !wegenFehlzyklenGesperrt;
    wegenFehlzyklenGesperrt = true;
    sperreFehlgeschlagen = Befehl(L"disable") != 0;
    Sperren();
    if (erstesMal) Send(L"Anzeige Sonne?");
}

// Direct release at the user's limit, whatever the surplus.
void cRegelung::DirektFreigabe() {
    const int32_t volt = Session.Summenspannung;
    int32_t ziel = TruncInt(maxLadeStrom);
    const int32_t slider = Grenzstrom(SliderValue, volt);
    if (slider <= ziel) ziel = slider;
    // Fewer than three live phases: the single-phase limit of the installation.
    if (volt < 660 && ziel > 16000) ziel = 16000;

    if (!WallboxV.entsperrt) {
        Befehl(L"enable");
        WallboxV.entsperrt = true;
    }
    if (WallboxV.entsperrt && RegelCounter >= 0) {
        const int32_t result = Befehl(L"freigeben " + wxString::Format(L"%i", ziel));
        Session.status = 2;
        if (result == 0) {
            RegelCounter = 0;
            letzteFreigabe = ziel;
        }
    }
    Send(L"Anzeige " + IntText(WallboxV.actLeistung));
    Session.NetzTimerKeinBezug = 0;
    keinBezugRestMs = 0;
    NetzBezugZuruecksetzen();
}

int64_t cRegelung::Schritt() {
    return Session.newMono - Session.oldMono;
}

// The grid-assistance budget counts the time since the previous run, in seconds with the
// rest kept, so a slow cycle uses up the same 30 minutes in fewer runs.
void cRegelung::NetzBezugZaehlen() {
    const int64_t ms = bezugRestMs + std::max<int64_t>(Schritt(), 0);
    Session.NetzTimerBezug = Clamp32(Session.NetzTimerBezug + ms / 1000);
    bezugRestMs = ms % 1000;
}

void cRegelung::NetzBezugZuruecksetzen() {
    Session.NetzTimerBezug = 0;
    bezugRestMs = 0;
}

// The start wait before grid assistance runs down with time spent with surplus.
void cRegelung::KeinBezugAbwarten() {
    if (Session.NetzTimerKeinBezug <= 0) return;
    const int64_t ms = keinBezugRestMs + std::max<int64_t>(Schritt(), 0);
    Session.NetzTimerKeinBezug = Clamp32(std::max<int64_t>(Session.NetzTimerKeinBezug - ms / 1000, 0));
    keinBezugRestMs = Session.NetzTimerKeinBezug > 0 ? ms % 1000 : 0;
}

// Whole seconds between two monotonic stamps, 0 when either is missing.
int32_t cRegelung::Dauer(int64_t vonMs, int64_t bisMs) {
    if (vonMs == SessionAnlage::kein || bisMs == SessionAnlage::kein || bisMs < vonMs) return 0;
    return Clamp32((bisMs - vonMs) / 1000);
}

// Sends a release unless the cycle counter says otherwise; a success restarts the counter.
void cRegelung::Freigeben(int32_t ziel) {
    if (RegelCounter < 0) return;
    if (Befehl(L"freigeben " + wxString::Format(L"%i", ziel)) != 0) return;
    RegelCounter = 0;
    letzteFreigabe = ziel;
}

// Charged and grid-supplied energy of the session (W·s, single precision) and the eco balance.
void cRegelung::Energiebilanz() {
    if (!(WallboxV.actLeistung > 0)) return;
    const int64_t schritt = Schritt();
    // Only short forward steps count, for the grid share as for the charge: a long gap is not
    // known to have charged at this moment's power. The step is monotonic, so setting the wall
    // clock changes nothing here.
    if (schritt > 0 && schritt <= kLaengsterSchrittMs) {
        const float dt = static_cast<float>(schritt) / 1000.0f;
        const float auto_ = static_cast<float>(WallboxV.actLeistung);
        const float netz = static_cast<float>(Netz.Leistung);
        if (netz > 0) Session.Bezugcount += dt * ((netz - auto_ <= 0) ? netz : auto_);
        Session.Ladungcount += dt * auto_;
    }
    if (Session.Ladungcount > 0) {
        const float bilanz =
            100.0f / Session.Ladungcount * (Session.Ladungcount - Session.Bezugcount);
        Session.Oekobilaz = std::round(bilanz * 100.0f) / 100.0f;
    } else {
        Session.Oekobilaz = 100;
    }
}

int32_t cRegelung::NichtVerbunden(int32_t now) {
    // The car left while the program was away: the saved session is over.
    if (fortsetzung.Entscheiden(false, stationLesung == 0, now) ==
        SessionFortsetzung::Urteil::Neu) {
        SessionAnlage alt;
        if (fortsetzung.Nachtragen(alt)) Buchen(alt);
    }
    wegenFehlzyklenGesperrt = false;
    if (WallboxV.entsperrt) {
        Befehl(L"disable");
        Sperren();
        WallboxV.entsperrt = false;
    }
    SessionBeenden(now);

    // What could be released, in whole amperes, shown on the station's display.
    const int32_t volt = Session.Summenspannung;
    const int32_t ampere = TruncInt(avlLeistung) / volt;
    const int32_t ziel = CapTarget(Clamp32(int64_t{ampere} * 1000), maxLadeStrom, volt);
    if (ziel >= kMinMilliamp)
        Befehl(L"Anzeige " + WattText(ziel, volt));
    else
        Send(L"Anzeige Sonne?");
    return 0;
}

// Ends an open session and writes its summary: the one place a session is closed, for a
// vehicle that leaves as for the program's exit. At the exit the state file keeps the session
// open, with what this summary counts, so a charge that goes on is taken up after a restart.
void cRegelung::SessionBeenden(int32_t now, bool programmende) {
    if (Session.Endzeit == 0 && Session.status > 0) {
        clogg.LogEntry(_("Session beendet"));
        Session.Endzeit = now;
        Session.EndMono = Clock::MonoMs();
        Session.status = 4;
    }
    Session.Sessiondauer = Dauer(Session.StartMono, Session.EndMono);
    if (Session.status != 4) return;
    Session.status = 5;
    fortsetzung.SessionEnde(programmende);
    Buchen(Session);
}

// The summary line and the row of an ended session: of all of it, or, for one that went on
// across a restart, of the part after the row written at the program's stop.
void cRegelung::Buchen(const SessionAnlage& s) {
    const SessionTeil teil = SessionTeil::Von(s);
    clogg.LogEntrySession(Zusammenfassung(teil));
    SessionCsv().Append(SessionZeile(teil));
}

// The session summary line of the session log.
wxString cRegelung::Zusammenfassung(const SessionTeil& teil) {
    return _("Session beendet Dauer: ") + Dauertext(teil.dauer) + _(" Energie: ") +
           wxString::Format("%i", teil.energie) + _(" Wh") + _(" Netzbezug: ") +
           wxString::Format("%i", teil.netzbezug) + _(" Wh") + _(L" Ökobilanz: ") +
           wxString::Format("%i", teil.oekobilanz) + _(" %");
}

void cRegelung::LetzterLauf() {
    if (letzterLaufErledigt) return;
    letzterLaufErledigt = true;
    WallboxV.AutoVerbunden = false;
    SessionBeenden(Clock::Now(), true);
}

wxString cRegelung::HinweisAbholen() {
    wxString text;
    text.swap(hinweis);
    return text;
}

int32_t cRegelung::Zuladung(const cAuto& fahrzeug, double geladeneW) {
    if (fahrzeug.Daten.Kapazitaet <= 0) return 0;
    return TruncInt(100 / (fahrzeug.Daten.Kapazitaet * 1000) * geladeneW);
}

wxString cRegelung::Dauertext(int32_t sekunden) {
    int32_t d = sekunden;
    wxString text;
    if (d > 86399) {
        const int32_t tage = d / 86400;
        text << tage << "T:";
        d -= tage * 86400;
    }
    if (d >= 3600) {
        const int32_t stunden = d / 3600;
        text << stunden << "H:";
        d -= stunden * 3600;
    } else if (!text.empty()) {
        text << "0H:";
    }
    int32_t minuten = 0;
    if (d >= 60) {
        minuten = d / 60;
        d -= minuten * 60;
    }
    text << minuten << "M:";
    if (d <= 9) text << "0";
    text << d;
    return text;
}
