// The measurement cycle: read every configured role once, run the control, collect the energy.
#include "Messzyklus.h"
#include "Clock.h"
#include "EnergieMinute.h"
#include "EnergieZaehler.h"
#include "Globals.h"
#include "NET.h"
#include "NumberText.h"
#include "Takt.h"

namespace {
// Two roles are the same device when type and address are equal.
struct DevicePair {
    const wxString& type;
    const wxString& ip;
    bool operator==(const DevicePair& o) const { return type == o.type && ip == o.ip; }
};

// Station failures, counted on the monotonic clock from its last answer (control thread).
struct StationWatch {
    int64_t lastAnswerMs = -1;  // -1: not yet; the first run then counts one period back
    bool shown = false;
    int32_t failure = 0;
} station;

// Reads every configured role once; the station's read result, 0 when it was not read. The
// control learns which read produced the grid and the battery reading and how it ended: a
// storage system that answers only in part is a failing one, whatever the role statuses say.
int32_t ReadPlant() {
    const CONFIG& c = Anlagenkonfig;
    const DevicePair solar{c.S_Solarzaehler, c.S_SolarzaehlerIp};
    const DevicePair haus{c.S_Hauszaehler, c.S_HauszaehlerIp};
    const DevicePair wr{c.S_Wechselrichter, c.S_WechselrichterIp};
    const DevicePair netz{c.S_Netzzaehler, c.S_NetzzaehlerIp};
    const DevicePair wallbox{c.S_Wallbox, c.S_WallboxIp};
    NET net;
    const int32_t rSolar = net.ReadSolar(solar.type, solar.ip);
    if (rSolar != 0) Solar.Status = rSolar;
    int32_t rHaus = rSolar;
    if (!(haus == solar)) {
        rHaus = net.ReadHaus(haus.type, haus.ip);
        if (rHaus != 0) Haus.Status = rHaus;
    }
    int32_t rWr = haus == wr ? rHaus : rSolar;
    if (!(wr == solar) && !(wr == haus)) {
        rWr = net.ReadSpeicher(wr.type, wr.ip);
        if (rWr != 0) Speicher.Status = rWr;
    }
    int32_t rNetz = netz == solar ? rSolar : netz == haus ? rHaus : rWr;
    if (!(netz == solar) && !(netz == haus) && !(netz == wr)) {
        rNetz = net.ReadNetz(netz.type, netz.ip);
        if (rNetz != 0) Netz.Status = rNetz;
    }
    Regelung.netzLesung = rNetz;
    Regelung.speicherLesung = rWr;
    if (!(wallbox == solar) && !(wallbox == haus) && !(wallbox == wr) && !(wallbox == netz)) {
        const int32_t r = net.ReadWallbox(wallbox.type, wallbox.ip);
        if (r != 0) WallboxV.Status = r;
        Regelung.stationLesung = r;
        return r;
    }
    Regelung.stationLesung = 0;
    return 0;
}

}  // namespace

void Messzyklus::CountStationFailure(int32_t r) {
    const int64_t now = Clock::MonoMs();
    if (station.lastAnswerMs < 0) station.lastAnswerMs = now - kZyklusMs;
    if (r == 0) {
        station.lastAnswerMs = now;
        station.shown = false;
        return;
    }
    station.failure = r;
    station.shown = now - station.lastAnswerMs >= Messzyklus::kStationFailureS * 1000;
}

namespace {

EnergieMinute energie;

// Adds this run to the minute's energy record and writes each record it completes. The
// globals show the running record: its runs and time-weighted sums (W·s).
void CollectEnergy() {
    EnergieMinute::Probe probe;
    probe.solar = Solar.Leistung;
    probe.netz = Netz.Leistung;
    probe.speicher = Speicher.Leistung;
    probe.haus = Haus.Leistung;
    probe.wallboxP = WallboxV.actLeistung;
    // The released power, whether or not the station is enabled.
    probe.wallboxRel = WallboxV.Maxcurrent * Session.Summenspannung / 1000;
    for (const wxString& record : energie.Add(Clock::MonoMs(), probe))
        clogg.LogEntryEnergy(record);
    const EnergieMinute::Probe& sums = energie.Sums();
    logcount = energie.Runs();
    SolarLeistungLog = sums.solar;
    NetzLeistungLog = sums.netz;
    SpeicherLeistungLog = sums.speicher;
    HausLeistungLog = sums.haus;
    WallboxVactLeistungLog = sums.wallboxP;
    WallboxVMaxcurrentLog = sums.wallboxRel;
}
}  // namespace

void Messzyklus::Run() {
    RegelCounter += 1;
    Solar.Status = Haus.Status = Speicher.Status = Netz.Status = WR.Status = -9;
    CountStationFailure(ReadPlant());
    Regelung.StationsleistungZaehlen();
    // The house is shown without the car, but only from a fresh reading: a failed read leaves
    // the old value, which already had the car taken off.
    if (Haus.Status == 0) Haus.Leistung -= WallboxV.actLeistung;
    Regelung.regeln();
    // A session that has just started has charged nothing yet, whatever the station's counter
    // still holds from the last one; the charge timer needs the share charged so far.
    if (Session.status == 1) Session.geladeneW = 0;
    Auto.Zuladung = cRegelung::Zuladung(Auto, Session.geladeneW);
    CollectEnergy();
    Zaehler.Zyklus();
}

bool Messzyklus::StationFailureShown() { return station.shown; }
int32_t Messzyklus::StationFailure() { return station.failure; }
void Messzyklus::Reset() {
    station = StationWatch{};
    energie.Reset();
    Zaehler.Reset();
}
