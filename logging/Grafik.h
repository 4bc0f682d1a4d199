// History chart window (placeholder until the chart lands).
#pragma once
#include <wx/frame.h>

class Grafik : public wxFrame {
public:
    static const long TIMER_ID;  // allocated with the main window's identifiers
};
