// Menu handler of the review window.
#include "OrventoFrame.h"
#include "Rueckblick.h"

// Opens the review unless it is open already; the window clears the flag when it closes.
void OrventoFrame::OnRueckblick(wxCommandEvent&) {
    if (Rueckblick::offen) return;
    Rueckblick::offen = true;
    Rueckblick* fenster = new Rueckblick(nullptr);
    fenster->OnInit();
    fenster->Show();
}
