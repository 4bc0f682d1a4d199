// One line of the vehicle catalogue "Fahrzeuge.cfg", read without any window.
#pragma once
#include "Datensatz.h"
#include <wx/string.h>

// Reads "ID/Modell/Phasen/RfID/Reichweite/Kapazitaet/maxLadedauer/" into daten; fields the line
// lacks stay as they are. False when the line has no "/" at all and so ends the catalogue.
bool Fahrzeugzeile(const wxString& line, Datensatz& daten);
