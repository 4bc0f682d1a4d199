// Menu handler of the history chart.
#include "OrventoFrame.h"
#include "WindowState.h"
#include "Grafik.h"

// Opens the chart unless one is open already; the chart clears the flag when it closes.
void OrventoFrame::OnGrafik(wxCommandEvent&) {
    if (Grafikoffen) return;
    Grafikoffen = true;
    Grafik* chart = new Grafik(nullptr, -1);
    chart->OnInit();
    chart->Show();
}
