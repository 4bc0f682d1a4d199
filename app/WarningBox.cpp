// A message box shown without a modal loop.
#include "WarningBox.h"

WarningBox::WarningBox(wxWindow* parent, const wxString& message)
    : wxGenericMessageDialog(parent, message, wxMessageBoxCaptionStr, wxOK | wxCENTRE) {
    DoCreateMsgdialog();
    // Handled here before the dialog's own handlers, which would end a modal loop that
    // does not exist.
    Bind(wxEVT_BUTTON, &WarningBox::OnClose, this, wxID_OK);
    Bind(wxEVT_BUTTON, &WarningBox::OnClose, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &WarningBox::OnClose, this);
}

WarningBox* WarningBox::Open(wxWindow* parent, const wxString& message) {
    WarningBox* box = new WarningBox(parent, message);
    box->Show();
    return box;
}

void WarningBox::OnClose(wxEvent&) { Destroy(); }
