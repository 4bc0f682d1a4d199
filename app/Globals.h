// The global plant records, counters and pictures shared by every part of the program.
#pragma once
#include "HausAnlage.h"
#include "NetzAnlage.h"
#include "SessionAnlage.h"
#include "SolarAnlage.h"
#include "SpeicherAnlage.h"
#include "WallboxAnlage.h"
#include "Wechselrichter.h"
#include "cAuto.h"
#include "cRegelung.h"
#include <cstdint>
#include <wx/bitmap.h>
#include <wx/string.h>

#include "LOGClass.h"
#include "KEBAP30.h"

extern Wechselrichter WR;
extern SolarAnlage Solar;
extern HausAnlage Haus;
extern SpeicherAnlage Speicher;
extern NetzAnlage Netz;
extern WallboxAnlage WallboxV;
extern SessionAnlage Session;
extern cAuto Auto;
extern cRegelung Regelung;

extern wxString mainStatus;
extern int32_t SliderValue;      // W, follows the main window's power slider
extern int32_t mAnzeigespanne;
extern int32_t RegelCounter;     // cycles since the last successful release
extern int32_t ModbusErrcount;   // consecutive Modbus connection failures
extern int32_t logcount;         // samples in the energy sums
extern double SolarLeistungLog, NetzLeistungLog, SpeicherLeistungLog, HausLeistungLog,
    WallboxVactLeistungLog, WallboxVMaxcurrentLog;
extern bool WallboxFensteroffen, Grafikoffen, Logviewoffen;
extern bool SetupHardwareoffen, SetupRegelungoffen, ChargeTimeroffen;
extern bool Produktion, Verbrauch, Kombiniert;
extern wxBitmap Sonne_bmp, Netz_bmp, Sonne_Netz, Uhr_bmp, Auto_online_bmp, Auto_offline_bmp,
    Auto_ladend_bmp;

extern LOGClass clogg;
extern KEBAP30 P30;

// Releases the pictures while the toolkit still exists (called on the application's exit path).
void ReleaseGlobalPictures();
