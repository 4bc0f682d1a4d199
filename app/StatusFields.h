// Status-bar fields wide enough for the longest texts they show, also on an 800-pixel screen.
#pragma once
#include <functional>
#include <vector>
#include <wx/string.h>

class wxStatusBar;

// The widest texts field 0 ... 7 may show: its label with the longest status texts
// ("unbekannt", "timeout3", ...) and with large powers; for the clock a late date.
std::vector<wxString> WidestStatusTexts(int field);

// Field widths in pixels: each fixed field holds its widest text plus the margin the bar
// draws around a text; the last field (the clock) is -1 and takes the rest.
std::vector<int> StatusFieldWidths(const std::function<int(const wxString&)>& textWidth,
                                   int margin);

// Pixels a field needs beyond its text: the bar's border on both sides and the text's inset.
constexpr int kStatusFieldMargin = 8;

// Gives the eight fields their widths for their widest texts. When they do not fit into the
// bar at its font, the font is made smaller a point at a time (not below 7 points).
void FitStatusFields(wxStatusBar* bar);
