// Keeping track of the open modal dialogs and closing the innermost one.
#include "OpenDialogs.h"
#include <algorithm>
#include <dlfcn.h>
#include <vector>
#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace {
class Tracker : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;

protected:
    int Enter(wxDialog* dialog) override {
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
    }
};

Tracker* tracker = nullptr;

// GTK's message dialog runs gtk_dialog_run; a response ends it. Looked up in the running
// process (the toolkit has loaded GTK), as no GTK headers are needed for one call.
void CloseNative(wxDialog* dialog) {
#ifdef __WXGTK__
    using Response = void (*)(void* dialog, int responseId);
    static const auto response = reinterpret_cast<Response>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int kGtkResponseCancel = -6;
    if (response && dialog->GetHandle()) response(dialog->GetHandle(), kGtkResponseCancel);
#else
    (void)dialog;
#endif
}
}  // namespace

void OpenDialogs::Install() {
    if (tracker) return;
    tracker = new Tracker;  // lives as long as the program
    tracker->Register();
}

bool OpenDialogs::CloseInnermost() {
    if (!tracker || tracker->open.empty()) return false;
    wxDialog* dialog = tracker->open.back();
    if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else
        CloseNative(dialog);
    return true;
}
