// The control's side of the remote view.
#include "RemoteBridge.h"
#include "EnergieZaehler.h"
#include "Globals.h"
#include "NumberText.h"
#include "StatusTexts.h"
#include <algorithm>

namespace {
// When the station status equals this value, the station counts as absent, which at 784 counts as
// current.
constexpr int32_t kNichtVorhanden = -10;

int Whole(double value) { return TruncInt(value); }
// The cast truncates toward zero: 1234.9 Wh becomes 1234.
int64_t Wh(double value) { return static_cast<int64_t>(value); }

std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

void Plant(const Snapshot& s, RemoteState& r) {
    const EnergieZaehler::Stand& z = s.Zaehlerstand;
    r.pvPower = Whole(s.Solar.Leistung);
    r.homePower = Whole(s.Haus.Leistung);
    r.gridPower = Whole(s.Netz.Leistung);           // positive: drawn from the grid
    r.batteryPower = -Whole(s.Speicher.Leistung);  // the record counts charging as positive
    r.batterySoc = s.Solar.BatterySOC;
    r.gridImportEnergy = Wh(z.netzBezug);
    r.gridExportEnergy = Wh(z.netzEinspeisung);
    r.pvEnergy = Wh(z.solar);
    r.batteryChargeEnergy = Wh(z.speicherLadung);
    r.batteryDischargeEnergy = Wh(z.speicherEntladung);
}

void Station(const Snapshot& s, RemoteState& r) {
    const EnergieZaehler::Stand& z = s.Zaehlerstand;
    r.connected = s.WallboxV.AutoVerbunden;
    // Charging counts when the flag is set or any charge power is measured.
    r.charging = s.WallboxV.charging || s.WallboxV.actLeistung > 0;
    r.chargePower = Whole(s.WallboxV.actLeistung);
    // The offered current is 0 while the station is not entsperrt.
    r.offeredCurrent = s.WallboxV.entsperrt ? Whole(s.WallboxV.Maxcurrent) : 0;
    // Both counters only grow; the grid share cannot be more than the whole.
    r.sessionEnergy = Whole(z.sessionEnergie);
    r.sessionGridEnergy = Whole(std::min(z.sessionNetz, z.sessionEnergie));
    // Example: session 10000 and grid 2500 give 100 × 7500 / 10000 = 75. An empty session shows
    // 100.
    r.sessionSolarPercentage =
        r.sessionEnergy > 0 ? Whole(100.0 * (r.sessionEnergy - r.sessionGridEnergy) / r.sessionEnergy)
                            : 100;
    r.totalEnergy = Wh(z.wallbox);
}
}  // namespace

RemoteState RemoteStateBuilder::From(const Snapshot& s, int64_t jetztMs) {
    // siteMs and stationMs are below 0 until their first fresh reading. They are judged only once
    // the snapshot is gemessen.
    if (startMs < 0) startMs = jetztMs;
    // Before the first cycle the records' statuses are their start values, not answers.
    const bool gemessen = s.Zaehlerstand.gemessen;
    if (gemessen && EnergieZaehler::AnlageFrisch(s.Solar.Status, s.Regelung.netzLesung,
                                                 s.Regelung.speicherLesung))
        siteMs = jetztMs;
    if (gemessen && EnergieZaehler::StationFrisch(s.WallboxV.Status)) stationMs = jetztMs;
    // Without a measurement, the last known absence is kept.
    if (gemessen) stationAbsent = s.WallboxV.Status == kNichtVorhanden;

    RemoteState r;
    r.siteRead = siteMs >= 0;
    r.stationRead = stationMs >= 0;
    r.siteCurrent = r.siteRead && jetztMs - siteMs < kVeraltetMs;
    r.stationCurrent = stationAbsent || (r.stationRead && jetztMs - stationMs < kVeraltetMs);
    // A part never read ages from the first call, and an absent station does not age. Example:
    // start 0, site fresh at 5000, station never read, now 8000 gives oldest 0 and age 8 s.
    const int64_t oldest = std::min(siteMs < 0 ? startMs : siteMs,
                                    stationAbsent ? jetztMs : stationMs < 0 ? startMs : stationMs);
    r.readingsAge = static_cast<int>((jetztMs - oldest) / 1000);
    Plant(s, r);
    Station(s, r);
    r.mode = s.Regelung.nurSonne ? "sonne" : "direkt";
    r.maxLadeStrom = Whole(s.Regelung.maxLadeStrom);
    r.maxCurrent = std::min(r.maxLadeStrom,
                            s.Regelung.Grenzstrom(s.SliderValue, s.Session.Summenspannung));
    r.vehicle = Utf8(s.Auto.Daten.ID);
    const wxString station = StationFieldText(s);
    // An empty station text keeps the last non-empty one.
    if (!station.empty()) lastStation = Utf8(station);
    r.stationStatus = lastStation;
    r.updated = s.zeit;
    return r;
}

void ApplyCounterFloor(const std::string& topic, int64_t wh) {
    using Stand = EnergieZaehler::Stand;
    // Maps each counter topic to its member of the record; a topic not listed is ignored.
    static const std::pair<const char*, double Stand::*> kCounters[] = {
        {"site/gridImportEnergy", &Stand::netzBezug},
        {"site/gridExportEnergy", &Stand::netzEinspeisung},
        {"site/pvEnergy", &Stand::solar},
        {"site/batteryChargeEnergy", &Stand::speicherLadung},
        {"site/batteryDischargeEnergy", &Stand::speicherEntladung},
        {"loadpoint/totalEnergy", &Stand::wallbox},
    };
    for (const auto& [name, counter] : kCounters)
        if (topic == name) Zaehler.Mindestens(counter, static_cast<double>(wh));
}

// Runs on the control thread through Steuerung.Post. For a mode command strom stays 0 and only
// appears in the log text.
void ApplyRemoteCommand(const RemoteCommand& c) {
    int strom = 0;
    if (c.kind == RemoteCommand::Kind::Modus) {
        Regelung.nurSonne = c.nurSonne;
        Session.TimerStarted = false;  // as the mode button: a mode chosen ends the timer
    } else {
        strom = RemoteCommand::ClampCurrent(c.strom, TruncInt(Regelung.maxLadeStrom));
        Regelung.fernStrom = strom;
        // The window's slider shows the limit as a power at the phases in use now.
        SliderValue = TruncInt(double(strom) * Session.Summenspannung / 1000);
        Regelung.fernSlider = SliderValue;
    }
    clogg.LogEntry(c.LogText(strom));
}
