// Menu handler of the charging station window: one window at a time.
#include "OrventoFrame.h"
#include "WindowState.h"
#include "ControlThread.h"
#include "ScreenPlacement.h"
#include "WallboxFenster.h"

void OrventoFrame::OnWallbox(wxCommandEvent&) {
    if (WallboxFensteroffen) return;
    WallboxFensteroffen = true;
    // While the window is open the station is asked for its session report each cycle.
    Tell([] { P30.SetDetailWanted(true); });
    WallboxFenster* window = new WallboxFenster(nullptr, wxID_ANY);
    window->OnInit();
    MoveOntoScreen(window, window->GetPosition());  // it may have widened for long values
    window->Show();
}
