// The hardware setup dialog: which device fills each plant role, and at which address.
#pragma once
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// True when the text is a plain dotted IPv4 address: four decimal numbers 0 … 255 without
// leading zeros. A leading zero makes the socket layer read the part as octal ("010" is 8),
// so such a text would reach a different device than the one the user meant.
bool IstIpAdresse(const wxString& text);

// Lets the user assign a device to each plant role and enter each device's address; the
// values leave the dialog only through Exchange().
class SetupDlg : public wxDialog {
public:
    SetupDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);

    // The value of the control whose member name is given; empty for any other name.
    wxString Exchange(const wxString& name) const;

    void OnInit(wxInitDialogEvent& event);
    void Onm_SetupWechselrichterSelect(wxCommandEvent& event);

    static const long ID_STATICTEXT1, ID_SetupWechselrichter, ID_STATICTEXT4,
        ID_SetupWechselrichterIp, ID_STATICTEXT3, ID_SetupWallbox, ID_STATICTEXT6, ID_TEXTCTRL3,
        ID_STATICTEXT7, ID_SetupSolarzaehler, ID_STATICTEXT10, ID_SetupSolarzaehlerIp,
        ID_STATICTEXT8, ID_SetupHauszaehler, ID_STATICTEXT11, ID_SetupHauszaehlerIp,
        ID_STATICTEXT9, ID_SetupNetzzaehler, ID_STATICTEXT12, ID_SetupNetzzaehlerIp,
        ID_STATICTEXT5, ID_SetupWallboxZaehler, ID_STATICTEXT2, ID_SetupWallboxzaehlerIp;

    wxStaticText* StaticText1 = nullptr;
    wxChoice* m_SetupWechselrichter = nullptr;
    wxStaticText* StaticText4 = nullptr;
    wxTextCtrl* m_SetupWechselrichterIp = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxChoice* m_SetupWallbox = nullptr;
    wxStaticText* StaticText6 = nullptr;
    wxTextCtrl* m_SetupWallboxIp = nullptr;
    wxStaticText* StaticText7 = nullptr;
    wxChoice* m_SetupSolarzaehler = nullptr;
    wxStaticText* StaticText10 = nullptr;
    wxTextCtrl* m_SetupSolarzaehlerIp = nullptr;
    wxStaticText* StaticText8 = nullptr;
    wxChoice* m_SetupHauszaehler = nullptr;
    wxStaticText* StaticText11 = nullptr;
    wxTextCtrl* m_SetupHauszaehlerIp = nullptr;
    wxStaticText* StaticText9 = nullptr;
    wxChoice* m_SetupNetzzaehler = nullptr;
    wxStaticText* StaticText12 = nullptr;
    wxTextCtrl* m_SetupNetzzaehlerIp = nullptr;
    wxStaticText* StaticText5 = nullptr;
    wxChoice* m_SetupWallboxZaehler = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxTextCtrl* m_SetupWallboxzaehlerIp = nullptr;
    wxButton* Button1 = nullptr;
    wxButton* Button2 = nullptr;

    // Hint next to an address field whose text is not a plain dotted IPv4 address; it never
    // keeps the user from saving what was typed.
    wxStaticText* AddressHint(const wxTextCtrl* field) const;

private:
    struct AddressField {
        wxTextCtrl* field;
        wxStaticText* hint;
    };
    AddressField addresses[6] = {};

    void CreateControls();
    void FitChoices();
    wxTextCtrl* AddAddress(int slot, long id, int x, int y);
    void OnAddressText(wxCommandEvent& event);
    void UpdateAddressHints();
};
