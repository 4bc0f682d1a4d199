// The viewer of one text log (events, errors or sessions) as the file stood when it opened.
#pragma once
#include <string>
#include <wx/frame.h>
#include <wx/textctrl.h>

// A plain window with one text control; at most one exists (Logviewoffen).
class LogView : public wxFrame {
public:
    LogView(wxWindow* parent, int id = -1, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    virtual ~LogView();

    // 0 "Event.log", 1 "Error.log", 2 "Session.log"; any other selector loads nothing.
    void OnInit(int log);
    void Onm_TextText(wxCommandEvent& event);  // not connected

    static const long ID_TEXTCTRL1;
    wxTextCtrl* m_Text = nullptr;
};

// File name of a log selector; empty for an unknown selector.
wxString LogFileName(int log);
// The text a log file shows: the byte-order mark selects the encoding and is dropped, every line
// break becomes a line feed, a line that is not UTF-8 reads as Latin-1, and a line holding NUL
// bytes (left by a power cut) is skipped.
wxString LogViewText(const std::string& bytes);
