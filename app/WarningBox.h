// A message box that does not wait: the program goes on while the user has not read it yet.
#pragma once
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

// Looks like the toolkit's message box with an OK button, but is shown without a modal loop, so
// the measurement cycle keeps running while it is open (an unattended computer may show it for
// hours). It destroys itself when closed by OK, Escape or the close box.
class WarningBox : public wxGenericMessageDialog {
public:
    WarningBox(wxWindow* parent, const wxString& message);

    // Creates and shows a box that deletes itself when closed.
    static WarningBox* Open(wxWindow* parent, const wxString& message);

private:
    void OnClose(wxEvent& event);
};
