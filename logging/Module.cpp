// An empty panel.
#include "Module.h"

wxBEGIN_EVENT_TABLE(Module, wxPanel)
wxEND_EVENT_TABLE()

// Position and size follow the toolkit's defaults whatever is passed.
Module::Module(wxWindow* parent, int id, const wxPoint&, const wxSize&)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {}
