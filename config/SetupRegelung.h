// The control setup dialog: the nine parameters of the charge control.
#pragma once
#include "Globals.h"
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Shows the parameters the control uses now and hands the texts the user typed back through
// Exchange(), keyed by the configuration keys.
class SetupRegelung : public wxDialog {
public:
    SetupRegelung(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Presets every control from Regelung, the numbers as whole numbers.
    // Shows the parameters the control uses (the control's as the window last saw them).
    void OnInit(const cRegelung& shown = Regelung);

    // The text for a configuration key; "keine Daten vom Dialog" for any other name.
    wxString Exchange(const wxString& name) const;

    static const long ID_STATICTEXT1, ID_STATICTEXT2, ID_InitBilanz, ID_CHECKBOX1, ID_STATICTEXT3,
        ID_TEXTCTRL8, ID_STATICTEXT4, ID_TEXTCTRL2, ID_STATICTEXT6, ID_TEXTCTRL3, ID_STATICTEXT8,
        ID_TEXTCTRL4, ID_STATICTEXT10, ID_STATICTEXT11, ID_MaxLeistung, ID_STATICTEXT13,
        ID_STATICTEXT14, ID_TEXTCTRL5, ID_STATICTEXT17, ID_STATICTEXT16, ID_TEXTCTRL6;

    wxStaticText* StaticText1 = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxTextCtrl* m_initBilanz = nullptr;
    wxCheckBox* m_sunOnly = nullptr;
    wxStaticText* StaticText12 = nullptr;
    wxTextCtrl* m_maxSpeicherEntladung = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxTextCtrl* m_Ladebilanz = nullptr;
    wxStaticText* StaticText4 = nullptr;
    wxTextCtrl* m_maxBezug = nullptr;
    wxStaticText* StaticText5 = nullptr;
    wxTextCtrl* m_timerBezug = nullptr;
    wxStaticText* StaticText7 = nullptr;
    wxStaticText* StaticText6 = nullptr;
    wxTextCtrl* m_maxLeistung = nullptr;
    wxStaticText* StaticText8 = nullptr;
    wxStaticText* StaticText9 = nullptr;
    wxTextCtrl* m_failsafeTimeout = nullptr;
    wxStaticText* StaticText11 = nullptr;
    wxStaticText* StaticText10 = nullptr;
    wxTextCtrl* m_failsafeStrom = nullptr;
    wxButton* Button1 = nullptr;
    wxButton* Button2 = nullptr;
    // Red hints beside the two current fields; shown while the field holds a current the
    // station cannot charge with. They never block OK.
    wxStaticText* m_maxLeistungHinweis = nullptr;
    wxStaticText* m_failsafeStromHinweis = nullptr;

private:
    void CreateControls();
    wxStaticText* AddCurrentHint(wxTextCtrl* field);
    void OnCurrentText(wxCommandEvent& event);
    void UpdateCurrentHints();
};

// The smallest charging current a station releases, mA.
constexpr double kMindestStrom = 6000;

// True when a current field's text asks for less than kMindestStrom: a user who typed amperes
// (16 for 16 A) is told so. An empty field loads its start value and is fine; 0 is fine where
// it has a meaning of its own (the failsafe current).
bool StromZuKlein(const wxString& text, bool nullErlaubt);
