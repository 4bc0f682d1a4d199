// The vehicle dialog with its catalogue "Fahrzeuge.cfg", and the catalogue's file format.
#pragma once
#include "Datensatz.h"
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Most vehicles the catalogue holds.
constexpr int kMaxFahrzeuge = 20;

// Reads the bytes of "Fahrzeuge.cfg" into daten: at most kMaxFahrzeuge lines, stopping at the
// first line without "/"; a field without its closing "/" keeps its previous contents. ids
// receives the IDs of the data sets loaded, in file order. Returns -1 when there is no line,
// 0 when a line without "/" ended the reading, otherwise the index of the last line read.
int ParseFahrzeuge(const std::string& bytes, Datensatz (&daten)[kMaxFahrzeuge],
                   std::vector<wxString>& ids);

// The line of one data set: ID, Modell, Phasen, RfID, Reichweite, Kapazitaet, maxLadedauer,
// each followed by "/", the numbers as whole numbers.
wxString FahrzeugLine(const Datensatz& daten);

// Lets the user keep the vehicle catalogue and choose the vehicle that is charged.
class Autoauswahl : public wxDialog {
public:
    Autoauswahl(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void OnInit();
    int ReadCars();
    int WriteCars();
    void UpdateFields();
    void GetFields();

    // The catalogue: entry i of m_selAuto is the ID of Daten[i].
    Datensatz Daten[kMaxFahrzeuge];
    // The vehicle the control uses now (set before OnInit), and the data set chosen and edited
    // here. The dialog itself hands nothing to the control: only the window's OK does, so
    // "Zurück" leaves the control on the vehicle it had.
    wxString Fahrzeug;
    Datensatz Gewaehlt;

    static const long ID_STATICBITMAP1, ID_STATICTEXT1, ID_actFahrzeug, ID_selCar,
        ID_STATICTEXT2, ID_ID, ID_STATICTEXT3, ID_Modell, ID_STATICTEXT4, ID_Phasen,
        ID_STATICTEXT5, ID_RFID, ID_STATICTEXT6, ID_Reichweite, ID_STATICTEXT9,
        ID_STATICTEXT10, ID_TEXTCTRL1, ID_STATICTEXT7, ID_maxLadedauer, ID_STATICTEXT8,
        ID_Hinweis, ID_Delete, ID_neu, ID_BUTTON1;

    wxStaticBitmap* StaticBitmap1 = nullptr;
    wxStaticText* StaticText1 = nullptr;
    wxStaticText* m_actFahrzeug = nullptr;
    wxChoice* m_selAuto = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxTextCtrl* m_ID = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxTextCtrl* m_Modell = nullptr;
    wxStaticText* StaticText4 = nullptr;
    wxTextCtrl* m_Phasen = nullptr;
    wxStaticText* StaticText5 = nullptr;
    wxTextCtrl* m_RFID = nullptr;
    wxStaticText* StaticText6 = nullptr;
    wxTextCtrl* m_Reichweite = nullptr;
    wxStaticText* StaticText9 = nullptr;
    wxStaticText* StaticText10 = nullptr;
    wxTextCtrl* m_kapazitaet = nullptr;
    wxStaticText* StaticText7 = nullptr;
    wxTextCtrl* m_maxLadedauer = nullptr;
    wxStaticText* StaticText8 = nullptr;
    wxStaticText* m_Hinweis = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_neuAnlegen = nullptr;
    wxButton* m_speichern = nullptr;
    wxButton* ZurueckButton = nullptr;
    wxButton* OkButton = nullptr;

    void Onm_IDText(wxCommandEvent& event);
    void Onm_selAutoSelect(wxCommandEvent& event);
    void OnButton3Click(wxCommandEvent& event);
    void Onm_speichernClick(wxCommandEvent& event);
    void Onm_deleteClick(wxCommandEvent& event);

private:
    // Position of the first data set whose ID equals id exactly, or -1.
    int FindID(const wxString& id) const;
    // The ID field's text with every blank removed is empty.
    bool IDIsBlank() const;
    // Appends Gewaehlt as the last data set; false when the catalogue is full.
    bool AppendAuto();
    // Sets the enabling of the four buttons that depend on the ID.
    void EnableButtons(bool speichern, bool loeschen, bool neu, bool ok);
    void CreateControls();
    void ConnectEvents();
    void OnTextFieldText(wxCommandEvent& event);
    void OnTextFieldChar(wxKeyEvent& event);
};
