// Status-bar field widths from the longest texts of each field.
#include "StatusFields.h"
#include <algorithm>
#include <numeric>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/statusbr.h>

namespace {
// Eight fields: seven are sized by their texts, and the eighth, the clock, gets -1 so it takes
// whatever the bar has left.
constexpr int kFields = 8;
constexpr int kSmallestPoints = 7;

// Status texts of the devices that are widest in the usual fonts, and large powers in W.
const char* const kValues[] = {"unbekannt", "timeout3", "connect?", "Socket?", "-22000"};

// Puts the label before each status text; without power the texts starting with '-' are dropped,
// so "WR: " is sized by four texts and never by "-22000".
std::vector<wxString> Labelled(const wxString& label, bool withPower) {
    std::vector<wxString> texts;
    for (const char* value : kValues)
        if (withPower || value[0] != '-') texts.push_back(label + value);
    return texts;
}

// Sums every width except the last, which is the clock's -1 placeholder; the caller adds the
// clock's real width itself, and `widths` must not be empty.
int Total(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end() - 1, 0);
}
}  // namespace

std::vector<wxString> WidestStatusTexts(int field) {
    switch (field) {
    case 0: return Labelled(_("Solar: "), true);
    case 1: return Labelled(_("Haus: "), true);
    case 2: return Labelled(_("WR: "), false);
    case 3: return Labelled(_("Netz: "), true);
    case 4: {
        std::vector<wxString> texts = Labelled(_("WB: "), true);
        texts.push_back(_("k. Fahrzeug"));
        texts.push_back(_("Verriegelung?"));
        return texts;
    }
    case 5: return Labelled(_("Speicher: "), true);
    case 6: return {"100%"};
    default: return {"00:00:00 28-12-2026"};
    }
}

// Each fixed field gets its widest text's measured width plus the margin: a widest text of 70 px
// with margin 8 gives 78.
std::vector<int> StatusFieldWidths(const std::function<int(const wxString&)>& textWidth,
                                   int margin) {
    std::vector<int> widths;
    for (int field = 0; field < kFields - 1; ++field) {
        int widest = 0;
        for (const wxString& text : WidestStatusTexts(field))
            widest = std::max(widest, textWidth(text));
        widths.push_back(widest + margin);
    }
    widths.push_back(-1);
    return widths;
}

void FitStatusFields(wxStatusBar* bar) {
    const int available = bar->GetClientSize().x;
    wxFont font = bar->GetFont();
    const auto measure = [&](const wxString& text) { return bar->GetTextExtent(text).x; };
    std::vector<int> widths = StatusFieldWidths(measure, kStatusFieldMargin);
    // The clock needs its own width too, so it is counted when checking the fit.
    const int clock = measure(WidestStatusTexts(kFields - 1)[0]) + kStatusFieldMargin;
    // Each pass sets the font one point smaller on the bar and measures again, because `measure`
    // reads the bar's current font; at 7 points it stops, even if the fields still do not fit.
    while (Total(widths) + clock > available && font.GetPointSize() > kSmallestPoints) {
        font.SetPointSize(font.GetPointSize() - 1);
        bar->SetFont(font);
        widths = StatusFieldWidths(measure, kStatusFieldMargin);
    }
    bar->SetStatusWidths(kFields, widths.data());
}
