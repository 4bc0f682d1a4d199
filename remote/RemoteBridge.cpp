// The control's side of the remote view.
#include "RemoteBridge.h"
#include "Globals.h"
#include "NumberText.h"
#include "StatusTexts.h"
#include <limits>

namespace {
int Whole(double value) { return TruncInt(value); }

std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

// mA that a power (W) makes at the voltage sum of the phases in use.
int MilliampFor(double watt, int32_t volt) {
    return volt > 0 ? Whole(watt * 1000 / volt) : 0;
}
}  // namespace

RemoteState RemoteStateFrom(const Snapshot& s, std::string& lastStation) {
    RemoteState r;
    r.pvPower = Whole(s.Solar.Leistung);
    r.homePower = Whole(s.Haus.Leistung);
    r.gridPower = Whole(s.Netz.Leistung);           // positive: drawn from the grid
    r.batteryPower = -Whole(s.Speicher.Leistung);  // the record counts charging as positive
    r.batterySoc = s.Solar.BatterySOC;
    r.mode = s.Regelung.nurSonne ? "sonne" : "direkt";
    r.connected = s.WallboxV.AutoVerbunden;
    r.charging = s.WallboxV.charging || s.WallboxV.actLeistung > 0;
    r.chargePower = Whole(s.WallboxV.actLeistung);
    r.offeredCurrent = s.WallboxV.entsperrt ? Whole(s.WallboxV.Maxcurrent) : 0;
    r.maxCurrent = MilliampFor(s.SliderValue, s.Session.Summenspannung);
    r.sessionEnergy = Whole(s.Session.geladeneW);
    const bool fullEco = s.Session.Ladungcount == 0 || s.Session.Bezugcount == 0;
    const double solar = fullEco ? 100 : s.Session.Oekobilaz;
    r.sessionSolarPercentage = Whole(solar);
    r.sessionGridEnergy = Whole(s.Session.geladeneW / 100 * (100 - solar));
    r.vehicle = Utf8(s.Auto.Daten.ID);
    const wxString station = StationFieldText(s);
    if (!station.empty()) lastStation = Utf8(station);
    r.stationStatus = lastStation;
    r.updated = s.zeit;
    return r;
}

void ApplyRemoteCommand(const RemoteCommand& c) {
    if (c.kind == RemoteCommand::Kind::Modus) {
        Regelung.nurSonne = c.nurSonne;
        Session.TimerStarted = false;  // as the mode button: a mode chosen ends the timer
    } else {
        const int strom = RemoteCommand::ClampCurrent(c.strom, TruncInt(Regelung.maxLadeStrom));
        // The slider holds a power: the limit at the voltage of the phases in use.
        SliderValue = TruncInt(double(strom) * Session.Summenspannung / 1000);
    }
    clogg.LogEntry(c.LogText());
}
