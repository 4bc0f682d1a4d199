// The charging station detail window: every field of the station record, refreshed each second.
#pragma once
#include <cstdint>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

// Shows WallboxV read-only; at most one exists (WallboxFensteroffen).
class WallboxFenster : public wxFrame {
public:
    WallboxFenster(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    virtual ~WallboxFenster();

    void OnInit();                    // copies WallboxV into every value control
    void OnTimer(wxTimerEvent& event);

    // Identifiers of this window, allocated at program start.
    static const long ID_STATICTEXT1, ID_STATICTEXT2, ID_STATICTEXT3, ID_STATICTEXT4,
        ID_STATICTEXT5, ID_STATICTEXT6, ID_STATICTEXT7, ID_STATICTEXT8, ID_STATICTEXT9,
        ID_STATICTEXT10, ID_STATICTEXT11, ID_STATICTEXT12, ID_STATICTEXT13,
        ID_STATICTEXT14, ID_STATICTEXT15, ID_STATICTEXT16, ID_STATICTEXT17,
        ID_STATICTEXT18, ID_STATICTEXT19, ID_STATICTEXT20, ID_STATICTEXT21,
        ID_STATICTEXT22, ID_STATICTEXT23, ID_STATICTEXT24, ID_STATICTEXT25,
        ID_STATICTEXT26, ID_STATICTEXT27, ID_STATICTEXT28, ID_STATICTEXT29,
        ID_STATICTEXT30, ID_STATICTEXT31, ID_STATICTEXT32, ID_STATICTEXT33,
        ID_STATICTEXT34, ID_STATICTEXT35, ID_STATICTEXT36, ID_STATICTEXT37,
        ID_STATICTEXT38, ID_STATICTEXT39, ID_STATICTEXT40, ID_STATICTEXT41,
        ID_STATICTEXT42, ID_STATICTEXT43, ID_STATICTEXT44, ID_STATICTEXT45,
        ID_STATICTEXT46, ID_STATICTEXT47, ID_STATICTEXT48, ID_STATICTEXT49,
        ID_STATICTEXT50, ID_STATICTEXT51, ID_STATICTEXT52, ID_STATICTEXT53,
        ID_STATICTEXT54, ID_STATICTEXT55, ID_STATICTEXT56, ID_STATICTEXT57,
        ID_STATICTEXT58, ID_STATICTEXT59, ID_STATICTEXT60, ID_STATICTEXT61,
        ID_STATICTEXT62, ID_STATICTEXT63, ID_STATICTEXT64, ID_STATICTEXT65,
        ID_STATICTEXT66, ID_STATICTEXT67, ID_STATICTEXT68;
    static const long ID_TEXTCTRL1, ID_TEXTCTRL2, ID_CHECKBOX1, TIMER_ID;

    // Captions; "umschalten in" is TimoutCounter.
    wxStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5,
        *StaticText6, *StaticText7, *StaticText8, *StaticText9, *StaticText10,
        *StaticText11, *StaticText12, *StaticText13, *StaticText14, *StaticText15,
        *StaticText16, *StaticText17, *StaticText18, *StaticText19, *StaticText20,
        *StaticText21, *StaticText22, *StaticText23, *StaticText24, *StaticText25,
        *StaticText26, *StaticText27, *StaticText28, *StaticText29, *StaticText30,
        *StaticText31, *StaticText32, *StaticText33, *StaticText34;
    wxStaticText* TimoutCounter = nullptr;
    // Values; they read "Label" until the first fill.
    wxStaticText *m_Modell, *m_Serial, *m_Firmware, *m_upTime, *m_State, *m_plug, *m_maxCurr,
        *m_maxCurrHw, *m_currUser, *m_setLimit, *m_currFS, *m_currTimer, *m_ComModul,
        *m_Spannung1, *m_Spannung2, *m_Spannung3, *m_Strom1, *m_Strom2, *m_Strom3,
        *m_actLeistung, *m_EnergieSession, *m_EnergieTotal, *m_timoFS, *m_timoCT,
        *m_Estart, *m_Epress, *m_started_s, *m_ended_s, *m_started, *m_ended, *m_Grund,
        *m_RFDIDtag, *m_RFIDclass;
    wxCheckBox* m_Gesperrt = nullptr;
    wxTextCtrl* m_inMessage = nullptr;
    wxTextCtrl* m_restMessage = nullptr;
    wxTimer* m_timer = nullptr;

private:
    void CreateLabels();
    void WidenForLongValues();

    wxDECLARE_EVENT_TABLE();
};

// "d T, h H, m M, s S" for an uptime in seconds.
wxString UpTimeText(double seconds);
// The station state as a word; unknown codes give an empty text.
wxString StateText(int32_t state);
// The cable and vehicle situation for a plug code; unknown codes give an empty text.
wxString PlugText(int32_t plug);
