// An empty panel kept beside the log viewer; nothing in the program creates one.
#pragma once
#include <wx/panel.h>

// A panel without controls of its own.
class Module : public wxPanel {
public:
    Module(wxWindow* parent, int id = -1, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize);
    virtual ~Module() = default;

private:
    wxDECLARE_EVENT_TABLE();
};
