// Menu handler of the charging station window: one window at a time.
#include "OrventoFrame.h"
#include "Globals.h"
#include "WallboxFenster.h"

void OrventoFrame::OnWallbox(wxCommandEvent&) {
    if (WallboxFensteroffen) return;
    WallboxFensteroffen = true;
    WallboxFenster* window = new WallboxFenster(nullptr, wxID_ANY);
    window->OnInit();
    window->Show();
}
