// The message box for a save the user asked for that did not reach the card.
#include "SaveFailure.h"
#include "WriteStatus.h"
#include <wx/intl.h>
#include <wx/msgdlg.h>

void ShowSaveFailure(wxWindow* parent, const wxString& file) {
    wxString what = WriteStatus::FailureOf(file);
    if (what.empty()) what = file + _(" nicht geschrieben");  // written meanwhile by another save
    wxMessageBox(what + "\n" + _(L"Die \u00c4nderung gilt nur bis zum Programmende."),
                 _("Pellumo"), wxOK | wxICON_ERROR | wxCENTRE, parent);
}
