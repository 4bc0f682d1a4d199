// Definitions of the global plant records; they live for the whole run.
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

wxString mainStatus;
int32_t SliderValue = 0;
int32_t mAnzeigespanne = 12;
int32_t RegelCounter = 30;
int32_t ModbusErrcount = 0;
int32_t logcount = 0;
double SolarLeistungLog = 0, NetzLeistungLog = 0, SpeicherLeistungLog = 0, HausLeistungLog = 0,
       WallboxVactLeistungLog = 0, WallboxVMaxcurrentLog = 0;
bool WallboxFensteroffen = false, Grafikoffen = false, Logviewoffen = false;
bool SetupHardwareoffen = false, SetupRegelungoffen = false, ChargeTimeroffen = false;
bool Produktion = false, Verbrauch = false, Kombiniert = false;
wxBitmap Sonne_bmp, Netz_bmp, Sonne_Netz, Uhr_bmp, Auto_online_bmp, Auto_offline_bmp,
    Auto_ladend_bmp;

void ReleaseGlobalPictures() {
    for (wxBitmap* b : {&Sonne_bmp, &Netz_bmp, &Sonne_Netz, &Uhr_bmp, &Auto_online_bmp,
                        &Auto_offline_bmp, &Auto_ladend_bmp})
        *b = wxBitmap();
}
