// One vehicle data set of the catalogue.
#pragma once
#include <wx/string.h>

// Assignment copies all seven fields (the compiler's copy does exactly that).
class Datensatz {
public:
    wxString ID;
    wxString Modell;
    wxString RfID;
    double Phasen = 0;
    double Kapazitaet = 0;    // kWh
    double Reichweite = 0;    // km
    double maxLadedauer = 0;  // hours from 0 to 100 percent
};
