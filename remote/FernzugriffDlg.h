// The remote access setup dialog (menu Setup > Fernzugriff): MQTT, Home Assistant, status page.
#pragma once
#include "Fernzugriff.h"
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Shows the settings of "Fernzugriff.cfg" and hands back what the user typed; the passwords are
// masked. Red hints tell about a port that is no port and a page open to the home network
// without a password; they never block OK.
class FernzugriffDlg : public wxDialog {
public:
    explicit FernzugriffDlg(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Presets every control from the settings.
    void OnInit(const Fernzugriff& settings);
    // The settings as typed; a number field without a valid number keeps its preset value.
    Fernzugriff Values() const;

    wxTextCtrl* m_mqttServer = nullptr;
    wxTextCtrl* m_mqttPort = nullptr;
    wxTextCtrl* m_mqttBenutzer = nullptr;
    wxTextCtrl* m_mqttPasswort = nullptr;
    wxTextCtrl* m_mqttThema = nullptr;
    wxCheckBox* m_homeAssistant = nullptr;
    wxCheckBox* m_fernsteuerung = nullptr;
    wxTextCtrl* m_httpPort = nullptr;
    wxTextCtrl* m_httpAdresse = nullptr;
    wxTextCtrl* m_httpPasswort = nullptr;
    wxTextCtrl* m_httpNamen = nullptr;
    wxStaticText* m_mqttPortHinweis = nullptr;
    wxStaticText* m_httpPortHinweis = nullptr;
    wxStaticText* m_offenHinweis = nullptr;
    wxButton* Button1 = nullptr;
    wxButton* Button2 = nullptr;

private:
    void CreateControls();
    wxTextCtrl* Row(const char* label, int x, int y, int width, long style = 0);
    wxStaticText* Hint(wxTextCtrl* field, const char* text);
    void OnText(wxCommandEvent& event);
    void UpdateHints();
    Fernzugriff preset;
};

// True when the text is no port the page or the broker could use (1…65535; the page's 0 = off).
bool KeinPort(const wxString& text, bool nullErlaubt);
// True when the page would listen on more than this computer without a password.
bool OffenOhnePasswort(const wxString& port, const wxString& adresse, const wxString& passwort);

// Runs the dialog with the settings; on OK saves them to the file. True when saved (settings
// then hold the new values); a failed save is told in a message box and returns false.
bool EditFernzugriff(wxWindow* parent, Fernzugriff& settings,
                     const wxString& path = "Fernzugriff.cfg");
