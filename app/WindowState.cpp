// Definitions of the window thread's globals.
#include "WindowState.h"

wxString mainStatus;
int32_t mAnzeigespanne = 12;
bool WallboxFensteroffen = false, Grafikoffen = false, Logviewoffen = false;
bool SetupHardwareoffen = false, SetupRegelungoffen = false, ChargeTimeroffen = false;
bool Produktion = false, Verbrauch = false, Kombiniert = false;
wxBitmap Sonne_bmp, Netz_bmp, Sonne_Netz, Uhr_bmp, Auto_online_bmp, Auto_offline_bmp,
    Auto_ladend_bmp;

// Each global is assigned an empty bitmap, so its picture is released at this call instead of when
// the globals themselves are destroyed after the program ends.
void ReleaseGlobalPictures() {
    for (wxBitmap* b : {&Sonne_bmp, &Netz_bmp, &Sonne_Netz, &Uhr_bmp, &Auto_online_bmp,
                        &Auto_offline_bmp, &Auto_ladend_bmp})
        *b = wxBitmap();
}
