// Windows with a fixed screen position stay on small displays (an 800 x 480 panel).
#pragma once
#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Where a window of the given size goes when it wants to stand at `wanted` on a display whose
// usable area is `area`: at `wanted` when all of it fits; otherwise moved just far enough to be
// inside, and to the area's left or top edge along a side that is longer than the area.
wxPoint PlaceInside(const wxRect& area, const wxPoint& wanted, const wxSize& size);

// Moves the window to `wanted`, or inside the display that shows the main window when it would
// stick out there (the display of the window itself when there is no main window).
void MoveOntoScreen(wxTopLevelWindow* window, const wxPoint& wanted);
