// Placement of windows inside the display of the main window.
#include "ScreenPlacement.h"
#include <algorithm>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/toplevel.h>

namespace {
// One axis: keep the wanted start when [start, start + length) lies inside [low, high).
int PlaceAxis(int low, int high, int wanted, int length) {
    if (length >= high - low) return low;
    return std::clamp(wanted, low, high - length);
}

// The usable area (without panels and docks) of the display showing the main window.
wxRect MainDisplayArea(const wxWindow* window) {
    const wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!main || main == window || !main->IsShown()) main = window;
    const int index = wxDisplay::GetFromWindow(main);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}
}  // namespace

wxPoint PlaceInside(const wxRect& area, const wxPoint& wanted, const wxSize& size) {
    return wxPoint(PlaceAxis(area.GetLeft(), area.GetLeft() + area.GetWidth(), wanted.x,
                             size.GetWidth()),
                   PlaceAxis(area.GetTop(), area.GetTop() + area.GetHeight(), wanted.y,
                             size.GetHeight()));
}

void MoveOntoScreen(wxTopLevelWindow* window, const wxPoint& wanted) {
    window->Move(PlaceInside(MainDisplayArea(window), wanted, window->GetSize()));
}
