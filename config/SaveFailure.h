// The message box for a save the user asked for that did not reach the card.
#pragma once
#include <wx/string.h>
class wxWindow;

// Shows what could not be written and why (WriteStatus's text for the file, "Speicher voll:
// Config.cfg nicht geschrieben"); the values stay in force until the program ends.
void ShowSaveFailure(wxWindow* parent, const wxString& file);
