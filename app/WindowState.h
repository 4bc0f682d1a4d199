// The window thread's own globals: the pictures, which windows are open, the chart's choice.
#pragma once
#include "Globals.h"  // the windows also name the control's record types
#include <cstdint>
#include <wx/bitmap.h>
#include <wx/string.h>

extern wxString mainStatus;
extern int32_t mAnzeigespanne;
extern bool WallboxFensteroffen, Grafikoffen, Logviewoffen;
extern bool SetupHardwareoffen, SetupRegelungoffen, ChargeTimeroffen;
extern bool Produktion, Verbrauch, Kombiniert;
extern wxBitmap Sonne_bmp, Netz_bmp, Sonne_Netz, Uhr_bmp, Auto_online_bmp, Auto_offline_bmp,
    Auto_ladend_bmp;

// Releases the pictures while the toolkit still exists (called on the application's exit path).
void ReleaseGlobalPictures();
