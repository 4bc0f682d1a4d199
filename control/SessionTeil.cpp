// The figures of a summary and a row: a whole session, or the part after an earlier row.
#include "SessionTeil.h"
#include "NumberText.h"
#include <algorithm>

SessionTeil SessionTeil::Von(const SessionAnlage& s) {
    SessionTeil teil;
    teil.ende = s.Endzeit;
    const int32_t netzGesamt = TruncInt(s.geladeneW / 100 * (100 - s.Oekobilaz));
    if (s.gebuchtBis == 0) {
        teil.start = s.Startzeit;
        teil.dauer = s.Sessiondauer;
        teil.energie = TruncInt(s.geladeneW);
        teil.netzbezug = netzGesamt;
        teil.oekobilanz = TruncInt(s.Oekobilaz);
        return teil;
    }
    // Whole Wh were counted before, so the parts of a charge add up to its truncated total.
    teil.start = s.gebuchtBis;
    teil.dauer = std::max(0, s.Endzeit - s.gebuchtBis);
    teil.energie = std::max(0, TruncInt(s.geladeneW) - s.gebuchtW);
    teil.netzbezug = std::clamp(netzGesamt - s.gebuchtNetzW, 0, teil.energie);
    teil.oekobilanz = teil.energie > 0
                          ? TruncInt(100.0 * (teil.energie - teil.netzbezug) / teil.energie)
                          : 100;
    return teil;
}
