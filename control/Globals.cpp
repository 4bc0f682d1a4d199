// Definitions of the control thread's records; they live for the whole run.
#include "Globals.h"
#include "KEBAP30.h"
#include "LOGClass.h"

// The log writer and the station client come first so that they outlive the records.
LOGClass clogg;
KEBAP30 P30;

Wechselrichter WR;
SolarAnlage Solar;
HausAnlage Haus;
SpeicherAnlage Speicher;
NetzAnlage Netz;
WallboxAnlage WallboxV;
SessionAnlage Session;
cAuto Auto;
cRegelung Regelung;
CONFIG Anlagenkonfig;

int32_t SliderValue = 0;
int32_t RegelCounter = 30;
int32_t ModbusErrcount = 0;
int32_t logcount = 0;
double SolarLeistungLog = 0, NetzLeistungLog = 0, SpeicherLeistungLog = 0, HausLeistungLog = 0,
       WallboxVactLeistungLog = 0, WallboxVMaxcurrentLog = 0;

void Startwerte() {
    WR = Wechselrichter();
    Solar = SolarAnlage();
    Haus = HausAnlage();
    Speicher = SpeicherAnlage();
    Netz = NetzAnlage();
    WallboxV = WallboxAnlage();
    Session = SessionAnlage();
    Auto = cAuto();
    RegelCounter = 30;
    ModbusErrcount = 0;
    logcount = 0;
    SolarLeistungLog = NetzLeistungLog = SpeicherLeistungLog = HausLeistungLog = 0;
    WallboxVactLeistungLog = WallboxVMaxcurrentLog = 0;
}
