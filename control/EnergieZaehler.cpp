// Energy counters that only grow, integrated from the cycle's readings and kept in a file.
#include "EnergieZaehler.h"
#include "Clock.h"
#include "Globals.h"
#include "NET.h"
#include "TextFiles.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

EnergieZaehler Zaehler;

namespace {
constexpr int32_t kNichtVorhanden = -10;  // a role without a device has nothing to fail

struct Key {
    const char* name;
    double EnergieZaehler::Stand::*wert;
};

const Key kKeys[] = {
    {"NetzBezug", &EnergieZaehler::Stand::netzBezug},
    {"NetzEinspeisung", &EnergieZaehler::Stand::netzEinspeisung},
    {"Solar", &EnergieZaehler::Stand::solar},
    {"SpeicherLadung", &EnergieZaehler::Stand::speicherLadung},
    {"SpeicherEntladung", &EnergieZaehler::Stand::speicherEntladung},
    {"Wallbox", &EnergieZaehler::Stand::wallbox},
    {"SessionEnergie", &EnergieZaehler::Stand::sessionEnergie},
    {"SessionNetz", &EnergieZaehler::Stand::sessionNetz},
};

bool Frisch(int32_t status) { return status == 0 || status == kNichtVorhanden; }

// Wh of a power held for a step.
double Wh(double watt, int64_t ms) { return watt * static_cast<double>(ms) / 3600000.0; }

bool Laeuft(int32_t sessionStatus) { return sessionStatus == 1 || sessionStatus == 2; }
}  // namespace

bool EnergieZaehler::AnlageFrisch(int32_t solarStatus, int32_t netzLesung, int32_t speicherLesung) {
    return Frisch(solarStatus) && Frisch(netzLesung) && Frisch(speicherLesung);
}

void EnergieZaehler::Laden(int64_t jetztMs) {
    // A simulated run (quiet logs) neither takes nor touches the real counters.
    std::string bytes;
    if (!LOGClass::IsQuiet() && ReadWholeFile(datei, bytes)) stand = Parse(bytes);
    geladen = true;
    gesichertMs = jetztMs;
    letzteMs = jetztMs;
}

void EnergieZaehler::Mindestens(double Stand::*zaehler, double wh) {
    if (!geladen) Laden(Clock::MonoMs());
    if (std::isfinite(wh)) stand.*zaehler = std::max(stand.*zaehler, wh);
}

void EnergieZaehler::Buchen(const Messung& m, int64_t jetztMs) {
    if (!stand.gemessen) {
        if (!geladen) Laden(jetztMs);
        stand.gemessen = true;
    } else {
        const int64_t schritt = jetztMs - letzteMs;
        if (schritt > 0 && schritt <= kLaengsterSchrittMs) Integrieren(m, schritt);
    }
    letzteMs = jetztMs;
    // The station's own counter, where it has one, is the truth; it never runs back.
    if (m.stationFrisch && m.stationGesamt > 0) stand.wallbox = std::max(stand.wallbox, m.stationGesamt);
    SessionBuchen(m);
    if (jetztMs - gesichertMs >= kSichernMs && Sichern()) gesichertMs = jetztMs;
}

void EnergieZaehler::Integrieren(const Messung& m, int64_t ms) {
    if (m.anlageFrisch) {
        (m.netz > 0 ? stand.netzBezug : stand.netzEinspeisung) += Wh(std::fabs(m.netz), ms);
        if (m.solar > 0) stand.solar += Wh(m.solar, ms);
        (m.speicher > 0 ? stand.speicherLadung : stand.speicherEntladung) +=
            Wh(std::fabs(m.speicher), ms);
    }
    if (m.stationFrisch && m.stationGesamt <= 0 && m.ladeleistung > 0)
        stand.wallbox += Wh(m.ladeleistung, ms);
}

// The session's energy takes the control's figure but never falls; its grid share adds what
// the control's grid integral grew by, so neither a restart nor a station counter that lags
// makes it fall.
void EnergieZaehler::SessionBuchen(const Messung& m) {
    if (!Laeuft(m.sessionStatus)) {
        bezugBekannt = false;
        return;
    }
    if (m.sessionStart != stand.sessionStart) {
        stand.sessionStart = m.sessionStart;
        stand.sessionEnergie = stand.sessionNetz = 0;
        bezugBekannt = false;
    }
    if (bezugBekannt && m.bezugWs > letzterBezugWs)
        stand.sessionNetz += (m.bezugWs - letzterBezugWs) / 3600.0;
    letzterBezugWs = m.bezugWs;
    bezugBekannt = true;
    stand.sessionEnergie = std::max(stand.sessionEnergie, m.geladeneW);
}

void EnergieZaehler::Zyklus() {
    Messung m;
    m.anlageFrisch = AnlageFrisch(Solar.Status, Regelung.netzLesung, Regelung.speicherLesung);
    m.netz = Netz.Leistung;
    m.solar = Solar.Leistung;
    m.speicher = Speicher.Leistung;
    m.stationFrisch = StationFrisch(WallboxV.Status);
    m.ladeleistung = WallboxV.actLeistung;
    m.stationGesamt = NET::StationZaehltEnergie() ? WallboxV.Energietotal : 0;
    m.sessionStatus = Session.status;
    m.sessionStart = Session.Startzeit;
    m.geladeneW = Session.geladeneW;
    m.bezugWs = Session.Bezugcount;
    Buchen(m, Clock::MonoMs());
}

bool EnergieZaehler::Sichern() {
    if (!geladen || LOGClass::IsQuiet()) return true;  // nothing booked, or a simulated run
    return RewriteWholeFile(datei, Text(stand));
}

void EnergieZaehler::Reset() {
    const wxString keep = datei;
    *this = EnergieZaehler(keep);
}

std::string EnergieZaehler::Text(const Stand& s) {
    std::vector<wxString> lines;
    for (const Key& k : kKeys)
        lines.push_back(wxString(k.name) + "=" + wxString::FromCDouble(s.*k.wert, 3));
    lines.push_back(wxString::Format("SessionStart=%d", s.sessionStart));
    return EncodeLines(lines);
}

EnergieZaehler::Stand EnergieZaehler::Parse(const std::string& bytes) {
    Stand s;
    for (const wxString& line : DecodeLines(bytes)) {
        const wxString key = line.BeforeFirst('=').Trim(true).Trim(false);
        const wxString value = line.AfterFirst('=').Trim(true).Trim(false);
        double number = 0;
        if (!value.ToCDouble(&number) || !std::isfinite(number) || number < 0) continue;
        for (const Key& k : kKeys)
            if (key == k.name) s.*k.wert = number;
        // A stamp beyond the 32-bit seconds of the records is no stamp of ours.
        long start = 0;
        if (key == "SessionStart" && value.ToLong(&start) && start <= INT32_MAX)
            s.sessionStart = static_cast<int32_t>(start);
    }
    return s;
}
