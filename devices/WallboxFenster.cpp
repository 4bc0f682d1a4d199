// The charging station detail window.
#include "WallboxFenster.h"
#include "Globals.h"
#include "NumberText.h"
#include <algorithm>
#include <wx/font.h>
#include <wx/intl.h>

// Allocated at program start, apart from the main window's identifiers.
const long WallboxFenster::ID_STATICTEXT1 = wxNewId();
const long WallboxFenster::ID_STATICTEXT2 = wxNewId();
const long WallboxFenster::ID_STATICTEXT3 = wxNewId();
const long WallboxFenster::ID_STATICTEXT4 = wxNewId();
const long WallboxFenster::ID_STATICTEXT5 = wxNewId();
const long WallboxFenster::ID_STATICTEXT6 = wxNewId();
const long WallboxFenster::ID_STATICTEXT7 = wxNewId();
const long WallboxFenster::ID_STATICTEXT8 = wxNewId();
const long WallboxFenster::ID_STATICTEXT9 = wxNewId();
const long WallboxFenster::ID_STATICTEXT10 = wxNewId();
const long WallboxFenster::ID_STATICTEXT11 = wxNewId();
const long WallboxFenster::ID_STATICTEXT12 = wxNewId();
const long WallboxFenster::ID_STATICTEXT13 = wxNewId();
const long WallboxFenster::ID_STATICTEXT14 = wxNewId();
const long WallboxFenster::ID_STATICTEXT15 = wxNewId();
const long WallboxFenster::ID_STATICTEXT16 = wxNewId();
const long WallboxFenster::ID_STATICTEXT17 = wxNewId();
const long WallboxFenster::ID_STATICTEXT18 = wxNewId();
const long WallboxFenster::ID_STATICTEXT19 = wxNewId();
const long WallboxFenster::ID_STATICTEXT20 = wxNewId();
const long WallboxFenster::ID_STATICTEXT21 = wxNewId();
const long WallboxFenster::ID_STATICTEXT22 = wxNewId();
const long WallboxFenster::ID_STATICTEXT23 = wxNewId();
const long WallboxFenster::ID_STATICTEXT24 = wxNewId();
const long WallboxFenster::ID_STATICTEXT25 = wxNewId();
const long WallboxFenster::ID_STATICTEXT26 = wxNewId();
const long WallboxFenster::ID_STATICTEXT27 = wxNewId();
const long WallboxFenster::ID_STATICTEXT28 = wxNewId();
const long WallboxFenster::ID_STATICTEXT29 = wxNewId();
const long WallboxFenster::ID_STATICTEXT30 = wxNewId();
const long WallboxFenster::ID_STATICTEXT31 = wxNewId();
const long WallboxFenster::ID_STATICTEXT32 = wxNewId();
const long WallboxFenster::ID_STATICTEXT33 = wxNewId();
const long WallboxFenster::ID_STATICTEXT34 = wxNewId();
const long WallboxFenster::ID_STATICTEXT35 = wxNewId();
const long WallboxFenster::ID_STATICTEXT36 = wxNewId();
const long WallboxFenster::ID_STATICTEXT37 = wxNewId();
const long WallboxFenster::ID_STATICTEXT38 = wxNewId();
const long WallboxFenster::ID_STATICTEXT39 = wxNewId();
const long WallboxFenster::ID_STATICTEXT40 = wxNewId();
const long WallboxFenster::ID_STATICTEXT41 = wxNewId();
const long WallboxFenster::ID_STATICTEXT42 = wxNewId();
const long WallboxFenster::ID_STATICTEXT43 = wxNewId();
const long WallboxFenster::ID_STATICTEXT44 = wxNewId();
const long WallboxFenster::ID_STATICTEXT45 = wxNewId();
const long WallboxFenster::ID_STATICTEXT46 = wxNewId();
const long WallboxFenster::ID_STATICTEXT47 = wxNewId();
const long WallboxFenster::ID_STATICTEXT48 = wxNewId();
const long WallboxFenster::ID_STATICTEXT49 = wxNewId();
const long WallboxFenster::ID_STATICTEXT50 = wxNewId();
const long WallboxFenster::ID_STATICTEXT51 = wxNewId();
const long WallboxFenster::ID_STATICTEXT52 = wxNewId();
const long WallboxFenster::ID_STATICTEXT53 = wxNewId();
const long WallboxFenster::ID_STATICTEXT54 = wxNewId();
const long WallboxFenster::ID_STATICTEXT55 = wxNewId();
const long WallboxFenster::ID_STATICTEXT56 = wxNewId();
const long WallboxFenster::ID_STATICTEXT57 = wxNewId();
const long WallboxFenster::ID_STATICTEXT58 = wxNewId();
const long WallboxFenster::ID_STATICTEXT59 = wxNewId();
const long WallboxFenster::ID_STATICTEXT60 = wxNewId();
const long WallboxFenster::ID_STATICTEXT61 = wxNewId();
const long WallboxFenster::ID_STATICTEXT62 = wxNewId();
const long WallboxFenster::ID_STATICTEXT63 = wxNewId();
const long WallboxFenster::ID_STATICTEXT64 = wxNewId();
const long WallboxFenster::ID_STATICTEXT65 = wxNewId();
const long WallboxFenster::ID_STATICTEXT66 = wxNewId();
const long WallboxFenster::ID_STATICTEXT67 = wxNewId();
const long WallboxFenster::ID_STATICTEXT68 = wxNewId();
const long WallboxFenster::ID_TEXTCTRL1 = wxNewId();
const long WallboxFenster::ID_TEXTCTRL2 = wxNewId();
const long WallboxFenster::ID_CHECKBOX1 = wxNewId();
const long WallboxFenster::TIMER_ID = wxNewId();

wxBEGIN_EVENT_TABLE(WallboxFenster, wxFrame)
    EVT_TIMER(TIMER_ID, WallboxFenster::OnTimer)
wxEND_EVENT_TABLE()

namespace {
// One caption and, for all but the "Session" heading, the value beside it.
struct Row {
    const wchar_t* caption;  // wide, so the umlauts do not depend on the locale
    int captionX, captionY;
    wxStaticText* WallboxFenster::*captionMember;
    const long* captionId;
    wxStaticText* WallboxFenster::*valueMember;
    const long* valueId;
    int valueX, valueY;
};

const Row rows[] = {
    {wxTRANSLATE(L"Modell"), 72, 40, &WallboxFenster::StaticText2, &WallboxFenster::ID_STATICTEXT2, &WallboxFenster::m_Modell, &WallboxFenster::ID_STATICTEXT3, 136, 40},
    {wxTRANSLATE(L"Seriennummer"), 16, 64, &WallboxFenster::StaticText3, &WallboxFenster::ID_STATICTEXT4, &WallboxFenster::m_Serial, &WallboxFenster::ID_STATICTEXT5, 136, 64},
    {wxTRANSLATE(L"Firmware"), 56, 88, &WallboxFenster::StaticText4, &WallboxFenster::ID_STATICTEXT6, &WallboxFenster::m_Firmware, &WallboxFenster::ID_STATICTEXT7, 136, 88},
    {wxTRANSLATE(L"UpTime"), 64, 112, &WallboxFenster::StaticText5, &WallboxFenster::ID_STATICTEXT8, &WallboxFenster::m_upTime, &WallboxFenster::ID_STATICTEXT9, 136, 112},
    {wxTRANSLATE(L"Status"), 80, 136, &WallboxFenster::StaticText6, &WallboxFenster::ID_STATICTEXT10, &WallboxFenster::m_State, &WallboxFenster::ID_STATICTEXT11, 136, 136},
    {wxTRANSLATE(L"Kabel"), 80, 160, &WallboxFenster::StaticText7, &WallboxFenster::ID_STATICTEXT12, &WallboxFenster::m_plug, &WallboxFenster::ID_STATICTEXT13, 136, 160},
    {wxTRANSLATE(L"freigegeben mA"), 8, 232, &WallboxFenster::StaticText8, &WallboxFenster::ID_STATICTEXT14, &WallboxFenster::m_maxCurr, &WallboxFenster::ID_STATICTEXT15, 136, 232},
    {wxTRANSLATE(L"max Hardware"), 16, 256, &WallboxFenster::StaticText9, &WallboxFenster::ID_STATICTEXT16, &WallboxFenster::m_maxCurrHw, &WallboxFenster::ID_STATICTEXT17, 136, 256},
    {wxTRANSLATE(L"current User"), 32, 280, &WallboxFenster::StaticText10, &WallboxFenster::ID_STATICTEXT18, &WallboxFenster::m_currUser, &WallboxFenster::ID_STATICTEXT19, 136, 280},
    {wxTRANSLATE(L"Max kW/h"), 40, 304, &WallboxFenster::StaticText11, &WallboxFenster::ID_STATICTEXT20, &WallboxFenster::m_setLimit, &WallboxFenster::ID_STATICTEXT21, 136, 304},
    {wxTRANSLATE(L"Failsave Preset"), 192, 304, &WallboxFenster::StaticText12, &WallboxFenster::ID_STATICTEXT22, &WallboxFenster::m_currFS, &WallboxFenster::ID_STATICTEXT23, 312, 304},
    {wxTRANSLATE(L"verzögerte Leistung"), 160, 328, &WallboxFenster::StaticText13, &WallboxFenster::ID_STATICTEXT24, &WallboxFenster::m_currTimer, &WallboxFenster::ID_STATICTEXT25, 304, 328},
    {wxTRANSLATE(L"ComModul"), 392, 64, &WallboxFenster::StaticText14, &WallboxFenster::ID_STATICTEXT26, &WallboxFenster::m_ComModul, &WallboxFenster::ID_STATICTEXT27, 480, 64},
    {wxTRANSLATE(L"Spannung1"), 392, 88, &WallboxFenster::StaticText15, &WallboxFenster::ID_STATICTEXT28, &WallboxFenster::m_Spannung1, &WallboxFenster::ID_STATICTEXT29, 480, 88},
    {wxTRANSLATE(L"Spannung2"), 392, 112, &WallboxFenster::StaticText16, &WallboxFenster::ID_STATICTEXT30, &WallboxFenster::m_Spannung2, &WallboxFenster::ID_STATICTEXT31, 480, 112},
    {wxTRANSLATE(L"Spannung3"), 392, 136, &WallboxFenster::StaticText17, &WallboxFenster::ID_STATICTEXT32, &WallboxFenster::m_Spannung3, &WallboxFenster::ID_STATICTEXT33, 480, 136},
    {wxTRANSLATE(L"Strom1"), 416, 160, &WallboxFenster::StaticText18, &WallboxFenster::ID_STATICTEXT34, &WallboxFenster::m_Strom1, &WallboxFenster::ID_STATICTEXT35, 480, 160},
    {wxTRANSLATE(L"Strom2"), 416, 184, &WallboxFenster::StaticText19, &WallboxFenster::ID_STATICTEXT36, &WallboxFenster::m_Strom2, &WallboxFenster::ID_STATICTEXT37, 480, 184},
    {wxTRANSLATE(L"Strom3"), 416, 208, &WallboxFenster::StaticText20, &WallboxFenster::ID_STATICTEXT38, &WallboxFenster::m_Strom3, &WallboxFenster::ID_STATICTEXT39, 480, 208},
    {wxTRANSLATE(L"Leistung aktuell"), 360, 232, &WallboxFenster::StaticText21, &WallboxFenster::ID_STATICTEXT40, &WallboxFenster::m_actLeistung, &WallboxFenster::ID_STATICTEXT41, 480, 232},
    {wxTRANSLATE(L"Energie Session"), 352, 256, &WallboxFenster::StaticText22, &WallboxFenster::ID_STATICTEXT42, &WallboxFenster::m_EnergieSession, &WallboxFenster::ID_STATICTEXT43, 480, 256},
    {wxTRANSLATE(L"Energie total"), 376, 280, &WallboxFenster::StaticText23, &WallboxFenster::ID_STATICTEXT44, &WallboxFenster::m_EnergieTotal, &WallboxFenster::ID_STATICTEXT45, 480, 280},
    {wxTRANSLATE(L"Timeout"), 408, 304, &WallboxFenster::StaticText24, &WallboxFenster::ID_STATICTEXT46, &WallboxFenster::m_timoFS, &WallboxFenster::ID_STATICTEXT47, 480, 304},
    {wxTRANSLATE(L"umschalten in"), 368, 328, &WallboxFenster::TimoutCounter, &WallboxFenster::ID_STATICTEXT48, &WallboxFenster::m_timoCT, &WallboxFenster::ID_STATICTEXT49, 480, 328},
    {wxTRANSLATE(L"Session"), 608, 40, &WallboxFenster::StaticText25, &WallboxFenster::ID_STATICTEXT50, nullptr, nullptr, 0, 0},
    {wxTRANSLATE(L"Estart"), 592, 64, &WallboxFenster::StaticText26, &WallboxFenster::ID_STATICTEXT51, &WallboxFenster::m_Estart, &WallboxFenster::ID_STATICTEXT52, 648, 64},
    {wxTRANSLATE(L"Epress"), 584, 88, &WallboxFenster::StaticText27, &WallboxFenster::ID_STATICTEXT53, &WallboxFenster::m_Epress, &WallboxFenster::ID_STATICTEXT54, 648, 88},
    {wxTRANSLATE(L"started [s]"), 568, 112, &WallboxFenster::StaticText28, &WallboxFenster::ID_STATICTEXT55, &WallboxFenster::m_started_s, &WallboxFenster::ID_STATICTEXT56, 648, 112},
    {wxTRANSLATE(L"ended [s]"), 576, 136, &WallboxFenster::StaticText29, &WallboxFenster::ID_STATICTEXT57, &WallboxFenster::m_ended_s, &WallboxFenster::ID_STATICTEXT58, 648, 136},
    {wxTRANSLATE(L"started"), 584, 160, &WallboxFenster::StaticText30, &WallboxFenster::ID_STATICTEXT59, &WallboxFenster::m_started, &WallboxFenster::ID_STATICTEXT60, 648, 160},
    {wxTRANSLATE(L"ended"), 592, 184, &WallboxFenster::StaticText31, &WallboxFenster::ID_STATICTEXT61, &WallboxFenster::m_ended, &WallboxFenster::ID_STATICTEXT62, 648, 184},
    {wxTRANSLATE(L"Grund"), 592, 208, &WallboxFenster::StaticText32, &WallboxFenster::ID_STATICTEXT63, &WallboxFenster::m_Grund, &WallboxFenster::ID_STATICTEXT64, 648, 208},
    {wxTRANSLATE(L"RFID tag"), 576, 232, &WallboxFenster::StaticText33, &WallboxFenster::ID_STATICTEXT65, &WallboxFenster::m_RFDIDtag, &WallboxFenster::ID_STATICTEXT66, 648, 232},
    {wxTRANSLATE(L"RFID class"), 560, 256, &WallboxFenster::StaticText34, &WallboxFenster::ID_STATICTEXT67, &WallboxFenster::m_RFIDclass, &WallboxFenster::ID_STATICTEXT68, 648, 256},
};

// Sets a value only when it changed, so an unchanged window does not flicker every second.
// SetLabelText keeps a '&' from the station as it is instead of reading it as a mnemonic.
void ShowValue(wxStaticText* label, const wxString& text) {
    if (label->GetLabelText() != text) label->SetLabelText(text);
}

// A new content replaces the text only when it differs, so the caret is not reset each second.
void ShowValue(wxTextCtrl* field, const wxString& text) {
    if (field->GetValue() != text) field->ChangeValue(text);
}
}  // namespace

WallboxFenster::WallboxFenster(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : wxFrame(parent, id, _("Wallbox detail"), pos, size, wxDEFAULT_FRAME_STYLE) {
    SetClientSize(wxSize(800, 440));
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Wallbox"), wxPoint(208, 8));
    const wxFont heading(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                         "Sans");
    StaticText1->SetFont(heading);
    // The label still measures itself in the old font here; size it for the big one.
    StaticText1->SetSize(StaticText1->GetTextExtent(StaticText1->GetLabel()));
    CreateLabels();
    m_Gesperrt = new wxCheckBox(this, ID_CHECKBOX1, _("Entsperrt"), wxPoint(80, 184));
    m_Gesperrt->SetValue(false);
    m_inMessage = new wxTextCtrl(this, ID_TEXTCTRL1, _("Text"), wxPoint(0, 360), wxSize(608, 33));
    m_restMessage =
        new wxTextCtrl(this, ID_TEXTCTRL2, _("Text"), wxPoint(0, 400), wxSize(616, 33));
    m_timer = new wxTimer(this, TIMER_ID);
    m_timer->Start(1000, wxTIMER_CONTINUOUS);
}

void WallboxFenster::CreateLabels() {
    for (const Row& row : rows) {
        this->*row.captionMember =
            new wxStaticText(this, *row.captionId, wxGetTranslation(row.caption),
                             wxPoint(row.captionX, row.captionY));
        if (row.valueMember == nullptr) continue;
        this->*row.valueMember = new wxStaticText(this, *row.valueId, _("Label"),
                                                  wxPoint(row.valueX, row.valueY));
    }
}

WallboxFenster::~WallboxFenster() {
    m_timer->Stop();
    delete m_timer;
    WallboxFensteroffen = false;
}

void WallboxFenster::OnTimer(wxTimerEvent&) { OnInit(); }

void WallboxFenster::OnInit() {
    const WallboxAnlage& w = WallboxV;
    ShowValue(m_inMessage, w.inMessage);
    ShowValue(m_restMessage, w.restMessage);
    ShowValue(m_Modell, w.Product);
    ShowValue(m_Serial, w.Serial);
    ShowValue(m_Firmware, w.Firmware);
    ShowValue(m_Estart, w.Estart);
    ShowValue(m_Epress, w.Epress);
    ShowValue(m_RFDIDtag, w.RFID_Tag);
    ShowValue(m_RFIDclass, w.RFID_Class);

    const std::pair<wxStaticText*, double> numbers[] = {
        {m_maxCurr, w.Maxcurrent},   {m_maxCurrHw, w.MaxcurrentHW},
        {m_currUser, w.MaxcurrentUser}, {m_currFS, w.currFS},
        {m_timoFS, w.timoFS},        {m_currTimer, w.currTimer},
        {m_timoCT, w.timoCT},        {m_setLimit, w.SetenergyLimit},
        {m_Spannung1, w.Spannung1},  {m_Spannung2, w.Spannung2},
        {m_Spannung3, w.Spannung3},  {m_Strom1, w.Strom1},
        {m_Strom2, w.Strom2},        {m_Strom3, w.Strom3},
        {m_actLeistung, w.actLeistung}, {m_EnergieSession, w.EnergieSession},
        {m_EnergieTotal, w.Energietotal}, {m_started_s, w.started_s},
        {m_ended_s, w.ended_s},      {m_started, w.started},
        {m_ended, w.ended},          {m_Grund, w.grund}};
    for (const auto& number : numbers) ShowValue(number.first, IntText(number.second));

    ShowValue(m_upTime, UpTimeText(w.UpTime));
    ShowValue(m_State, StateText(w.State));
    ShowValue(m_plug, PlugText(w.plug));
    ShowValue(m_ComModul, w.ComModul ? _("verbaut") : _("nicht verbaut"));
    m_Gesperrt->SetValue(w.entsperrt);
    WidenForLongValues();
}

// The layout leaves about 150 pixels for the session column; a 20-digit RFID class is wider.
// The window then grows to the right so the value is not cut off; it never shrinks, so it does
// not jump when values change back.
void WallboxFenster::WidenForLongValues() {
    int right = 0;
    for (const wxWindow* child : GetChildren()) right = std::max(right, child->GetRect().GetRight());
    const wxSize client = GetClientSize();
    const int needed = right + 1 + 8;  // a small margin at the edge
    if (needed > client.x) SetClientSize(wxSize(needed, client.y));
}

wxString UpTimeText(double seconds) {
    const int32_t days = TruncInt(seconds / 86400);
    int32_t rest = TruncInt(seconds - days * 86400.0);
    const int32_t hours = rest / 3600;
    rest %= 3600;
    return wxString::Format("%i T, %i H, %i M, %i S", days, hours, rest / 60, rest % 60);
}

wxString StateText(int32_t state) {
    switch (state) {
    case 0: return _("Starte");
    case 1: return _("nicht Bereit");
    case 2: return _("Bereit");
    case 3: return _("Lade");
    case 4: return _("Fehler");
    case 5: return _("Verweigert");
    default: return wxString();
    }
}

// 0 to 7 are the KEBA station's codes; the Phoenix Contact controller reports its vehicle state
// A as 4 (no vehicle at the socket) and C as 8 (vehicle charging). Other codes show nothing
// rather than a text that could be taken for a real situation.
wxString PlugText(int32_t plug) {
    switch (plug) {
    case 0: return _("nicht verbunden");
    case 1: return _("an Ladestation verbunden");
    case 3: return _("an Ladestation verriegelt");
    case 4: return _("kein Auto verbunden");
    case 5: return _("Auto und Ladestaton verbunden");
    case 7: return _("Bereit zum Laden");
    case 8: return _(L"Auto lädt");
    default: return wxString();
    }
}
