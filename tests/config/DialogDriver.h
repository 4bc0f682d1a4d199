// Drives modal dialogs in tests as a user would: real clicks and keys inside the modal loop.
#pragma once
#include "TestSupport.h"
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// While it lives, every modal dialog that opens runs `actions` once it is on screen, inside
// its own modal loop. A dialog of another type is refused, and a dialog the actions leave
// open is closed with Cancel and fails the test, so no test can hang on a box.
template <class T>
class DialogDriver : public wxModalDialogHook {
public:
    explicit DialogDriver(std::function<void(T&)> actions) : actions(std::move(actions)) {
        Register();
    }
    int opened = 0;  // dialogs of type T that were shown

protected:
    int Enter(wxDialog* dialog) override {
        T* typed = dynamic_cast<T*>(dialog);
        if (!typed) {
            ADD_FAILURE() << "an unexpected dialog opened";
            return wxID_CANCEL;
        }
        ++opened;
        dialog->CallAfter([this, typed] { Run(*typed); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(T&)> actions;

    void Run(T& dialog) {
        for (int round = 0; round < 50 && !dialog.IsShownOnScreen(); ++round) PumpEvents(10);
        PumpEvents(60);
        actions(dialog);
        PumpEvents(20);
        if (dialog.IsModal()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog.EndModal(wxID_CANCEL);
        }
    }
};

// Moves the pointer onto the middle of a control and clicks it.
inline void ClickOn(wxWindow* control) {
    wxUIActionSimulator sim;
    sim.MouseMove(control->GetScreenRect().GetPosition() + control->GetSize() / 2);
    PumpEvents(10);
    sim.MouseClick();
    PumpEvents(30);
}

// Replaces a text field's content by typing, as the user would after selecting all of it.
inline void TypeInto(wxTextCtrl* field, const wxString& text) {
    ClickOn(field);
    field->SetFocus();
    field->SelectAll();
    wxUIActionSimulator sim;
    if (text.empty())
        sim.Char(WXK_DELETE);
    else
        sim.Text(text.utf8_str());
    PumpEvents(30);
}

// Picks an entry of a choice with the keyboard.
inline bool SelectIn(wxChoice* choice, const wxString& text) {
    choice->SetFocus();
    PumpEvents(10);
    wxUIActionSimulator sim;
    const bool done = sim.Select(text);
    PumpEvents(30);
    return done;
}

// Saves a picture of a window when ORVENTO_SHOT_DIR names a folder (used to look at layouts).
inline void SaveShot(wxWindow& window, const char* name) {
    const char* folder = std::getenv("ORVENTO_SHOT_DIR");
    if (!folder) return;
    PumpEvents(100);
    const wxRect area = window.GetScreenRect();
    wxBitmap picture(area.width, area.height);
    wxMemoryDC memory(picture);
    wxScreenDC screen;
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    picture.SaveFile(wxString(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// A small picture of one colour, so tests can tell which picture a button shows.
inline wxBitmap SolidBitmap(const wxColour& colour) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// The colour in the middle of the picture a bitmap button shows.
inline wxColour ShownColour(const wxAnyButton* button) {
    const wxImage image = button->GetBitmap().ConvertToImage();
    if (!image.IsOk()) return wxNullColour;
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
