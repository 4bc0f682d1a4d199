// The status texts of the devices.
#include "StatusTexts.h"
#include "NumberText.h"
#include <wx/intl.h>

// Texts of the device status codes, indexed by the negated status. "abwesend" (-11): the device
// has stopped answering and is tried only every few cycles (DeviceWatch).
wxString Statustext(int32_t status) {
    static const char* const texts[49] = {
        "online", "Socket?", "Ip??",  "connect?", "bind?",    "send?",    "0 recv",
        "short",  "timeout", "unbekannt", "NV",   "abwesend", "",         "",
        "",       "",        "",      "",         "timeout1", "",         "",
        "",       "",        "",      "",         "",         "",         "",
        "timeout2", "",      "",      "",         "",         "",         "",
        "",       "",        "",      "timeout3", "",         "",         "",
        "",       "",        "",      "",         "",         "",         "timeout4"};
    // Codes outside the table (the charge controller's positive codes) show as the number, so
    // the user still sees what went wrong.
    if (status > 0 || status < -48) return wxString::Format("%i", status);
    return wxGetTranslation(texts[-status]);
}

wxString StationFieldText(const Snapshot& s) {
    const WallboxAnlage& w = s.WallboxV;
    if (s.stationFailureShown) return _("WB: ") + Statustext(s.stationFailure);
    if (w.Status == 0 && w.plug >= 7) return _("WB: ") + IntText(w.actLeistung);
    if (w.plug <= 4) return _("k. Fahrzeug");
    if (w.plug == 5 || w.plug == 6) return _("Verriegelung?");
    return wxString();
}
