// Restoring the last chosen vehicle at start-up from "LastCar.cfg".
#include "Autoauswahl.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "TextFiles.h"
#include <wx/filefn.h>
#include <wx/intl.h>

namespace {
void ShowVehicle(wxStaticText* label, const wxString& name) {
    Session.Fahrzeug = name;
    if (label) label->SetLabel(name);
}
}  // namespace

// "LastCar.cfg" holds the ID of the last vehicle chosen with OK on its first line.
void OrventoFrame::GetlastCar() {
    std::string bytes;
    if (!wxFileExists("LastCar.cfg") || !ReadWholeFile("LastCar.cfg", bytes)) {
        ShowVehicle(m_Fahrzeug, _("Unbekannt"));
        return;
    }
    const std::vector<wxString> lines = DecodeLines(bytes);
    ShowVehicle(m_Fahrzeug, lines.empty() ? wxString() : lines.front());

    // The catalogue lives in a dialog that is never shown and is gone when this returns.
    Autoauswahl catalogue(this);
    catalogue.ReadCars();
    const unsigned count = std::min<unsigned>(catalogue.m_selAuto->GetCount(), kMaxFahrzeuge);
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (catalogue.Daten[i].ID != Session.Fahrzeug) continue;
        Auto.Daten = catalogue.Daten[i];
        found = true;
    }
    if (!found) ShowVehicle(m_Fahrzeug, _("Unbekannt"));
}
