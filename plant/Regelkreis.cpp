// The closed-loop runner: the real control against the plant model on simulated time.
#include "Regelkreis.h"
#include "Clock.h"
#include "Globals.h"
#include "LOGClass.h"
#include "Messzyklus.h"
#include "NET.h"

namespace {
// Addresses only on this machine's loopback: with the model installed nothing is sent anyway.
const char* const kSpeicherIp = "127.0.0.1";
const char* const kStationIp = "127.0.0.2";

// The plant as the hardware setup would have it: the storage system for every meter role (one
// read per cycle) and the model's station.
CONFIG Konfiguration(StationTyp station) {
    CONFIG c;
    c.S_Wechselrichter = c.S_Solarzaehler = c.S_Hauszaehler = c.S_Netzzaehler = "S10 E3DC";
    c.S_WechselrichterIp = c.S_SolarzaehlerIp = c.S_HauszaehlerIp = c.S_NetzzaehlerIp =
        kSpeicherIp;
    c.S_Wallbox = station == StationTyp::Keba ? "KEBA P30" : "Phoenix Contact IEC61851-1";
    c.S_WallboxIp = kStationIp;
    c.S_Wallboxzaehler = "Nicht vorhanden";
    c.status = true;
    return c;
}

// A control that has never run, with the settings of parameter (which may be one that ran).
cRegelung Parameter(const cRegelung& p) {
    cRegelung r;
    r.nurSonne = p.nurSonne;
    r.initBilanz = p.initBilanz;
    r.Ladebilanz = p.Ladebilanz;
    r.maxBezug = p.maxBezug;
    r.maxLadeStrom = p.maxLadeStrom;
    r.timerBezug = p.timerBezug;
    r.failsafeTimeout = p.failsafeTimeout;
    r.failsafeStrom = p.failsafeStrom;
    r.speicherFirst = p.speicherFirst;
    r.speicher2Car = p.speicher2Car;
    r.speicherMinimum = p.speicherMinimum;
    r.maxSpeicherEntladung = p.maxSpeicherEntladung;
    return r;
}

// Every record and counter of the control back to its start-up value.
void Startwerte(const Anlagenmodell& anlage, const cRegelung& parameter, int32_t sliderW) {
    ::Startwerte();
    Session.NetzTimerKeinBezug = 120;  // s, as the start-up sets it
    Auto.Daten.ID = "Modell";
    Auto.Daten.Modell = "Modellfahrzeug";
    Auto.Daten.Phasen = anlage.car.phases;
    Auto.Daten.Kapazitaet = anlage.car.capacityWh / 1000;
    Regelung = Parameter(parameter);
    Anlagenkonfig = Konfiguration(anlage.station);
    SliderValue = sliderW;
    Messzyklus::Reset();
}
}  // namespace

Regelkreis::Regelkreis(Anlagenmodell& anlage, const cRegelung& parameter, int32_t sliderW)
    : anlage(anlage), vorherigeAnlage(NET::plant), warLeise(LOGClass::Quiet(true)) {
    NET::plant = &anlage;
    Clock::SetForTesting([this] {
        return static_cast<int32_t>(kStartWall + this->anlage.TimeMs() / 1000);
    });
    Clock::SetMonoForTesting([this] { return kStartMono + this->anlage.TimeMs(); });
    Startwerte(anlage, parameter, sliderW);
}

Regelkreis::~Regelkreis() {
    NET::plant = vorherigeAnlage;
    Clock::SetMonoForTesting(nullptr);
    Clock::SetForTesting(nullptr);
    LOGClass::Quiet(warLeise);
}

void Regelkreis::Lauf() {
    anlage.Step(kLaufMs);
    Messzyklus::Run();
}
