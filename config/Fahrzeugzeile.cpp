// One line of the vehicle catalogue: the fields between the slashes.
#include "Fahrzeugzeile.h"
#include "NumberText.h"

namespace {
// Cuts the text before the next "/" off rest; false (rest unchanged) when there is none.
bool TakeField(wxString& rest, wxString& field) {
    const int slash = rest.Find('/');
    if (slash == wxNOT_FOUND) return false;
    field = rest.Left(slash);
    rest = rest.Mid(slash + 1);
    return true;
}

void TakeText(wxString& rest, wxString& target) {
    wxString field;
    if (TakeField(rest, field)) target = field;
}

void TakeNumber(wxString& rest, double& target) {
    wxString field;
    if (TakeField(rest, field)) target = LeadingDouble(field);
}
}  // namespace

bool Fahrzeugzeile(const wxString& line, Datensatz& daten) {
    wxString rest = line;
    wxString id;
    if (!TakeField(rest, id)) return false;
    daten.ID = id;
    TakeText(rest, daten.Modell);
    TakeNumber(rest, daten.Phasen);
    TakeText(rest, daten.RfID);
    TakeNumber(rest, daten.Reichweite);
    TakeNumber(rest, daten.Kapazitaet);
    TakeNumber(rest, daten.maxLadedauer);
    return true;
}
