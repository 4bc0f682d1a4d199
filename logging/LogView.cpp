// The viewer of one text log.
#include "LogView.h"
#include "WindowState.h"
#include "TextFiles.h"
#include <wx/ffile.h>
#include <wx/intl.h>

const long LogView::ID_TEXTCTRL1 = wxNewId();

LogView::LogView(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxFrame(parent, id, wxEmptyString, pos, size, wxDEFAULT_FRAME_STYLE) {
    SetClientSize(wxSize(512, 450));
    // The frame's only child, so the frame stretches it over the whole client area.
    m_Text = new wxTextCtrl(this, ID_TEXTCTRL1, _("nichts gefunden"), wxPoint(16, 160),
                            wxSize(296, 450), wxTE_MULTILINE | wxTE_RICH);
}

LogView::~LogView() { Logviewoffen = false; }

void LogView::Onm_TextText(wxCommandEvent&) {}

wxString LogFileName(int log) {
    switch (log) {
    case 0: return "Event.log";
    case 1: return "Error.log";
    case 2: return "Session.log";
    default: return wxString();
    }
}

wxString LogViewText(const std::string& bytes) {
    wxString text;
    for (const wxString& line : DecodeLogLines(bytes)) text << line << '\n';
    return text;
}

void LogView::OnInit(int log) {
    const wxString name = LogFileName(log);
    if (name.empty()) return;
    // wxFFile reports a missing or unreadable file through the toolkit's log; the window keeps
    // its initial text then.
    wxFFile file(name, "rb");
    if (!file.IsOpened()) return;
    std::string bytes;
    char chunk[65536];
    for (size_t got; (got = file.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    if (file.Error()) return;
    m_Text->ChangeValue(LogViewText(bytes));
}
