// The open session across a restart: the state file's writes and the verdict after a start.
#include "SessionFortsetzung.h"
#include "Clock.h"
#include "Globals.h"
#include "LOGClass.h"
#include "SessionTeil.h"
#include <algorithm>
#include <cmath>

namespace {
const char kKeba[] = "KEBA P30";

// Percent of the charged energy not drawn from the grid, as the control keeps it.
float Oekobilanz(float ladung, float bezug) {
    if (!(ladung > 0)) return 100;
    return std::round(100.0f / ladung * (ladung - bezug) * 100.0f) / 100.0f;
}

wxString Ohne(wxString text) { return text.Trim(true).Trim(false); }
}  // namespace

void SessionFortsetzung::Laden() {
    if (geladen) return;
    geladen = true;
    // A simulated run (the logs quiet) neither takes up nor keeps a real charge.
    wartet = !LOGClass::IsQuiet() && SessionStand::Laden(gespeichert);
}

SessionFortsetzung::Urteil SessionFortsetzung::Entscheiden(bool verbunden, bool stationGelesen,
                                                           int32_t now) {
    if (!wartet) return Urteil::Keine;
    const bool keba = Anlagenkonfig.S_Wallbox == kKeba;
    // The KEBA P30 names its session in report 100, which the first good read brings.
    if (!stationGelesen || (keba && WallboxV.SessionID.empty())) return Urteil::Warten;
    wartet = false;
    bool gleich = verbunden && gespeichert.station == Anlagenkonfig.S_Wallbox &&
                  gespeichert.stationIp == Anlagenkonfig.S_WallboxIp;
    if (keba) {
        gleich = gleich && !gespeichert.sessionId.empty() &&
                 Ohne(gespeichert.sessionId) == Ohne(WallboxV.SessionID) &&
                 Ohne(gespeichert.eStart) == Ohne(WallboxV.Estart);
    } else {
        // Without an identity only a short absence tells that the car never left; a wall
        // clock behind the file's (not yet set after a reboot) tells nothing.
        const int64_t luecke = int64_t{now} - gespeichert.stand;
        gleich = gleich && luecke >= 0 && luecke <= kLueckeOhneIdS;
    }
    return gleich ? Urteil::Fortsetzen : Urteil::Neu;
}

void SessionFortsetzung::Uebernehmen(int32_t now) {
    const SessionStand& s = gespeichert;
    Session.Startzeit = s.startzeit;
    Session.StartMono = Session.newMono - (int64_t{now} - s.startzeit) * 1000;
    Session.Endzeit = 0;
    Session.EndMono = Session.kein;
    // Released, as it was: state 1 would count the session's energy as none yet.
    Session.status = 2;
    Session.geladeneW = s.geladeneW;
    Session.Ladungcount = static_cast<float>(s.ladungcount);
    Session.Bezugcount = static_cast<float>(s.bezugcount);
    Session.Oekobilaz = Oekobilanz(Session.Ladungcount, Session.Bezugcount);
    Session.gebuchtW = s.gebuchtW;
    Session.gebuchtNetzW = s.gebuchtNetzW;
    Session.gebuchtBis = s.gebuchtBis;
    Session.oldMono = Session.newMono;  // the gap while the program was away books nothing
    // Written again at the end of this run: the file must no longer say that the program
    // stopped, or a car that leaves after a kill would find this part already counted.
    geschrieben = false;
}

bool SessionFortsetzung::Nachtragen(SessionAnlage& alt) {
    const SessionStand s = gespeichert;
    Schreiben(SessionStand());
    // At the stop its summary and row were written; what came after is not known.
    if (s.programmende) return false;
    alt = SessionAnlage();
    alt.Startzeit = s.startzeit;
    alt.Endzeit = s.stand;
    alt.Sessiondauer = std::max(0, s.stand - s.startzeit);
    alt.geladeneW = s.geladeneW;
    alt.Ladungcount = static_cast<float>(s.ladungcount);
    alt.Bezugcount = static_cast<float>(s.bezugcount);
    alt.Oekobilaz = Oekobilanz(alt.Ladungcount, alt.Bezugcount);
    alt.gebuchtW = s.gebuchtW;
    alt.gebuchtNetzW = s.gebuchtNetzW;
    alt.gebuchtBis = s.gebuchtBis;
    return true;
}

SessionStand SessionFortsetzung::Aktuell() const {
    SessionStand s;
    s.offen = true;
    s.station = Anlagenkonfig.S_Wallbox;
    s.stationIp = Anlagenkonfig.S_WallboxIp;
    s.sessionId = WallboxV.SessionID;
    s.eStart = WallboxV.Estart;
    s.startzeit = Session.Startzeit;
    s.stand = Clock::Now();
    s.geladeneW = Session.geladeneW;
    s.ladungcount = Session.Ladungcount;
    s.bezugcount = Session.Bezugcount;
    s.gebuchtW = Session.gebuchtW;
    s.gebuchtNetzW = Session.gebuchtNetzW;
    s.gebuchtBis = Session.gebuchtBis;
    return s;
}

void SessionFortsetzung::Schreiben(const SessionStand& stand) {
    // A failure is told by WriteStatus; the next write tries again.
    if (!LOGClass::IsQuiet()) stand.Schreiben();
    geschrieben = stand.offen;
}

void SessionFortsetzung::Merken() {
    if (Session.Startzeit == 0 || Session.Endzeit != 0) return;
    const int64_t jetzt = Session.newMono;
    // The first write names the session at once; later ones only when the energy moved.
    if (geschrieben) {
        if (jetzt - letztesMs < kSchreibabstandMs) return;
        if (Session.geladeneW == letzteW && Session.Ladungcount == letzteLadung) return;
    }
    Schreiben(Aktuell());
    letztesMs = jetzt;
    letzteW = Session.geladeneW;
    letzteLadung = Session.Ladungcount;
}

void SessionFortsetzung::SessionEnde(bool programmende) {
    if (!programmende) {
        if (geschrieben) Schreiben(SessionStand());
        return;
    }
    SessionStand stand = Aktuell();
    const SessionTeil teil = SessionTeil::Von(Session);
    stand.programmende = true;
    stand.stand = Session.Endzeit;
    stand.gebuchtW = Session.gebuchtW + teil.energie;
    stand.gebuchtNetzW = Session.gebuchtNetzW + teil.netzbezug;
    stand.gebuchtBis = Session.Endzeit;
    Schreiben(stand);
}
