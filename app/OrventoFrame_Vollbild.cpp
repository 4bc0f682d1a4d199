// Fullscreen for a wall display, and the main window on screens smaller than the window.
#include "OrventoFrame.h"
#include <algorithm>
#include <wx/menu.h>
#include <wx/display.h>

namespace {
// Borders and title go; the menu (the way out on a screen without keyboard) and the status
// bar stay.
constexpr long kVollbildStyle = wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION;
}  // namespace

void OrventoFrame::SetVollbild(bool on) {
    if (IsFullScreen() != on) ShowFullScreen(on, kVollbildStyle);
    MenuItemVollbild->Check(on);
}

void OrventoFrame::ApplyStartView() {
    if (startVollbild || config.S_Vollbild.Strip(wxString::both) == "1") {
        SetVollbild(true);
        return;
    }
    FitOnScreen();
}

void OrventoFrame::FitOnScreen() {
    // The desktop places the window and clips what sticks out (the status bar first); a
    // maximized window fits the space between the desktop's panels instead. Under Wayland the
    // display's area is the whole screen and the size counts the window's shadow: a window as
    // wide as the screen is maximized there, as the desktop cannot be told where to put it.
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    const wxSize size = GetSize();
    if (size.x > area.width || size.y > area.height) Maximize();
}

void OrventoFrame::OnVollbild(wxCommandEvent&) {
    const bool on = !IsFullScreen();
    SetVollbild(on);
    config.S_Vollbild = on ? "1" : "0";
    WriteConfig();
}

void OrventoFrame::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && IsFullScreen()) {
        SetVollbild(false);
        return;
    }
    event.Skip();
}

void OrventoFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (!m_schreibHinweis) return;
    // At the foot of the client area: below the controls whenever the window is at least
    // kLayoutBottom plus a line high (fullscreen, maximized under a panel).
    const int y = GetClientSize().y - m_schreibHinweis->GetSize().y - 2;
    m_schreibHinweis->Move(8, std::max(0, y));
}

void OrventoFrame::FollowFont() {
    // The slider's value follows its caption on the same line, wherever the font ends it.
    const wxRect power = StaticText20->GetRect();
    m_SliederValue->Move(std::max(176, power.x + StaticText20->GetBestSize().x + 9), power.y);
}
