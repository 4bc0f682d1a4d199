// The charging station detail window.
#include "WallboxFenster.h"
#include "ControlThread.h"
#include "WindowState.h"
#include "NumberText.h"
#include <algorithm>
#include <utility>
#include <wx/font.h>
#include <wx/intl.h>

// Allocated at program start, apart from the main window's identifiers.
const long WallboxFenster::ID_STATICTEXT1 = wxNewId();
// ID_STATICTEXT2 to ID_STATICTEXT68 are used only through the rows table below: each caption takes
// one and its value the next, and ID_STATICTEXT50 of the Session heading is the only one without a
// partner.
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
// EVT_TIMER in the table below and the wxTimer made in the constructor both use this identifier;
// with different ones the ticks would not reach OnTimer.
const long WallboxFenster::TIMER_ID = wxNewId();

// Routes each tick of this window's timer to OnTimer; every other event goes through wxFrame's own
// handling.
wxBEGIN_EVENT_TABLE(WallboxFenster, wxFrame)
    EVT_TIMER(TIMER_ID, WallboxFenster::OnTimer)
wxEND_EVENT_TABLE()

namespace {
// One caption and, for all but the "Session" heading, the value beside it.
struct Row {
    const wchar_t* caption;  // wide, so the umlauts do not depend on the locale
    int captionX, captionY;
    // A pointer to a member of the window, so CreateLabels can store each new label straight into
    // the named field; no two rows name the same member.
    wxStaticText* WallboxFenster::*captionMember;
    // The identifiers are held by address because their values come from wxNewId at program start;
    // only the address is fixed when the table is built, and the value is read when CreateLabels
    // runs.
    const long* captionId;
    // Null only for the Session heading; CreateLabels then makes the caption alone, and valueId,
    // valueX and valueY are not read.
    wxStaticText* WallboxFenster::*valueMember;
    const long* valueId;
    int valueX, valueY;
};

using W = WallboxFenster;

// Captions are translated when the labels are made.
const Row rows[] = {
    {L"Modell", 72, 40, &W::StaticText2, &W::ID_STATICTEXT2,
     &W::m_Modell, &W::ID_STATICTEXT3, 136, 40},
    {L"Seriennummer", 16, 64, &W::StaticText3, &W::ID_STATICTEXT4,
     &W::m_Serial, &W::ID_STATICTEXT5, 136, 64},
    {L"Firmware", 56, 88, &W::StaticText4, &W::ID_STATICTEXT6,
     &W::m_Firmware, &W::ID_STATICTEXT7, 136, 88},
    {L"UpTime", 64, 112, &W::StaticText5, &W::ID_STATICTEXT8,
     &W::m_upTime, &W::ID_STATICTEXT9, 136, 112},
    {L"Status", 80, 136, &W::StaticText6, &W::ID_STATICTEXT10,
     &W::m_State, &W::ID_STATICTEXT11, 136, 136},
    {L"Kabel", 80, 160, &W::StaticText7, &W::ID_STATICTEXT12,
     &W::m_plug, &W::ID_STATICTEXT13, 136, 160},
    {L"freigegeben mA", 8, 232, &W::StaticText8, &W::ID_STATICTEXT14,
     &W::m_maxCurr, &W::ID_STATICTEXT15, 136, 232},
    {L"max Hardware", 16, 256, &W::StaticText9, &W::ID_STATICTEXT16,
     &W::m_maxCurrHw, &W::ID_STATICTEXT17, 136, 256},
    {L"current User", 32, 280, &W::StaticText10, &W::ID_STATICTEXT18,
     &W::m_currUser, &W::ID_STATICTEXT19, 136, 280},
    {L"Max kW/h", 40, 304, &W::StaticText11, &W::ID_STATICTEXT20,
     &W::m_setLimit, &W::ID_STATICTEXT21, 136, 304},
    {L"Failsave Preset", 192, 304, &W::StaticText12, &W::ID_STATICTEXT22,
     &W::m_currFS, &W::ID_STATICTEXT23, 312, 304},
    {L"verzögerte Leistung", 160, 328, &W::StaticText13, &W::ID_STATICTEXT24,
     &W::m_currTimer, &W::ID_STATICTEXT25, 304, 328},
    {L"ComModul", 392, 64, &W::StaticText14, &W::ID_STATICTEXT26,
     &W::m_ComModul, &W::ID_STATICTEXT27, 480, 64},
    {L"Spannung1", 392, 88, &W::StaticText15, &W::ID_STATICTEXT28,
     &W::m_Spannung1, &W::ID_STATICTEXT29, 480, 88},
    {L"Spannung2", 392, 112, &W::StaticText16, &W::ID_STATICTEXT30,
     &W::m_Spannung2, &W::ID_STATICTEXT31, 480, 112},
    {L"Spannung3", 392, 136, &W::StaticText17, &W::ID_STATICTEXT32,
     &W::m_Spannung3, &W::ID_STATICTEXT33, 480, 136},
    {L"Strom1", 416, 160, &W::StaticText18, &W::ID_STATICTEXT34,
     &W::m_Strom1, &W::ID_STATICTEXT35, 480, 160},
    {L"Strom2", 416, 184, &W::StaticText19, &W::ID_STATICTEXT36,
     &W::m_Strom2, &W::ID_STATICTEXT37, 480, 184},
    {L"Strom3", 416, 208, &W::StaticText20, &W::ID_STATICTEXT38,
     &W::m_Strom3, &W::ID_STATICTEXT39, 480, 208},
    {L"Leistung aktuell", 360, 232, &W::StaticText21, &W::ID_STATICTEXT40,
     &W::m_actLeistung, &W::ID_STATICTEXT41, 480, 232},
    {L"Energie Session", 352, 256, &W::StaticText22, &W::ID_STATICTEXT42,
     &W::m_EnergieSession, &W::ID_STATICTEXT43, 480, 256},
    {L"Energie total", 376, 280, &W::StaticText23, &W::ID_STATICTEXT44,
     &W::m_EnergieTotal, &W::ID_STATICTEXT45, 480, 280},
    {L"Timeout", 408, 304, &W::StaticText24, &W::ID_STATICTEXT46,
     &W::m_timoFS, &W::ID_STATICTEXT47, 480, 304},
    {L"umschalten in", 368, 328, &W::TimoutCounter, &W::ID_STATICTEXT48,
     &W::m_timoCT, &W::ID_STATICTEXT49, 480, 328},
    {L"Session", 608, 40, &W::StaticText25, &W::ID_STATICTEXT50,
     nullptr, nullptr, 0, 0},
    {L"Estart", 592, 64, &W::StaticText26, &W::ID_STATICTEXT51,
     &W::m_Estart, &W::ID_STATICTEXT52, 648, 64},
    {L"Epress", 584, 88, &W::StaticText27, &W::ID_STATICTEXT53,
     &W::m_Epress, &W::ID_STATICTEXT54, 648, 88},
    {L"started [s]", 568, 112, &W::StaticText28, &W::ID_STATICTEXT55,
     &W::m_started_s, &W::ID_STATICTEXT56, 648, 112},
    {L"ended [s]", 576, 136, &W::StaticText29, &W::ID_STATICTEXT57,
     &W::m_ended_s, &W::ID_STATICTEXT58, 648, 136},
    {L"started", 584, 160, &W::StaticText30, &W::ID_STATICTEXT59,
     &W::m_started, &W::ID_STATICTEXT60, 648, 160},
    {L"ended", 592, 184, &W::StaticText31, &W::ID_STATICTEXT61,
     &W::m_ended, &W::ID_STATICTEXT62, 648, 184},
    {L"Grund", 592, 208, &W::StaticText32, &W::ID_STATICTEXT63,
     &W::m_Grund, &W::ID_STATICTEXT64, 648, 208},
    {L"RFID tag", 576, 232, &W::StaticText33, &W::ID_STATICTEXT65,
     &W::m_RFDIDtag, &W::ID_STATICTEXT66, 648, 232},
    {L"RFID class", 560, 256, &W::StaticText34, &W::ID_STATICTEXT67,
     &W::m_RFIDclass, &W::ID_STATICTEXT68, 648, 256},
};

// Sets a value only when it changed, so an unchanged window does not flicker every second.
// SetLabelText keeps a '&' from the station as it is instead of reading it as a mnemonic.
void ShowValue(wxStaticText* label, const wxString& text) {
    // GetLabelText gives the text back without the doubling that SetLabelText adds for '&', so
    // after the first set the two compare equal and the label is left alone.
    if (label->GetLabelText() != text) label->SetLabelText(text);
}

// A new content replaces the text only when it differs, so the caret is not reset each second.
void ShowValue(wxTextCtrl* field, const wxString& text) {
    // ChangeValue, unlike SetValue, sends no text-changed event, so a refresh is never taken for
    // typing.
    if (field->GetValue() != text) field->ChangeValue(text);
}
}  // namespace

// Builds every control and starts the timer. The constructor does not fill the values itself, so
// until the first tick a second later they read "Label" and the checkbox is unticked.
WallboxFenster::WallboxFenster(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : wxFrame(parent, id, _("Wallbox detail"), pos, size, wxDEFAULT_FRAME_STYLE) {
    // 800 by 440 is the starting client area; WidenForLongValues can only make it wider.
    SetClientSize(wxSize(800, 440));
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Wallbox"), wxPoint(208, 8));
    // A 20-point heading in the face "Sans"; only StaticText1 gets it, and every other label keeps
    // the default font.
    const wxFont heading(20, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                         "Sans");
    StaticText1->SetFont(heading);
    // The label still measures itself in the old font here; size it for the big one.
    StaticText1->SetSize(StaticText1->GetTextExtent(StaticText1->GetLabel()));
    CreateLabels();
    m_Gesperrt = new wxCheckBox(this, ID_CHECKBOX1, _("Entsperrt"), wxPoint(80, 184));
    m_Gesperrt->SetValue(false);
    // Both message fields lie below the last caption row at y 328, the second 40 pixels under the
    // first; OnInit fills them from inMessage and restMessage.
    m_inMessage = new wxTextCtrl(this, ID_TEXTCTRL1, _("Text"), wxPoint(0, 360), wxSize(608, 33));
    m_restMessage =
        new wxTextCtrl(this, ID_TEXTCTRL2, _("Text"), wxPoint(0, 400), wxSize(616, 33));
    // The destructor stops and deletes this timer; until then it fires every 1000 ms.
    m_timer = new wxTimer(this, TIMER_ID);
    m_timer->Start(1000, wxTIMER_CONTINUOUS);
}

void WallboxFenster::CreateLabels() {
    for (const Row& row : rows) {
        // Assigns through the pointer to member, so after the loop every caption member named in
        // rows points at a live label; the caption is translated here, not when rows is built.
        this->*row.captionMember =
            new wxStaticText(this, *row.captionId, wxGetTranslation(row.caption),
                             wxPoint(row.captionX, row.captionY));
        if (row.valueMember == nullptr) continue;
        // Every value starts as the translated "Label" and keeps it until OnInit replaces it.
        this->*row.valueMember = new wxStaticText(this, *row.valueId, _("Label"),
                                                  wxPoint(row.valueX, row.valueY));
    }
}

WallboxFenster::~WallboxFenster() {
    // Stopped and deleted first, while the frame and its children still exist, so no further tick
    // reaches OnInit.
    m_timer->Stop();
    delete m_timer;
    // Clearing the flag allows another detail window to be opened. The lambda handed to Steuerung
    // captures nothing, so it does not reach back into this window once it is gone.
    WallboxFensteroffen = false;
    Steuerung.Post([] { P30.SetDetailWanted(false); });
}

// Each tick refreshes the whole window through OnInit.
void WallboxFenster::OnTimer(wxTimerEvent&) { OnInit(); }

void WallboxFenster::OnInit() {
    // The snapshot is held in a local object, so every value shown in one pass comes from the same
    // snapshot, even if the station record changes meanwhile.
    const Snapshot shown = Steuerung.Current();
    const WallboxAnlage& w = shown.WallboxV;
    ShowValue(m_inMessage, w.inMessage);
    ShowValue(m_restMessage, w.restMessage);
    ShowValue(m_Modell, w.Product);
    ShowValue(m_Serial, w.Serial);
    ShowValue(m_Firmware, w.Firmware);
    ShowValue(m_Estart, w.Estart);
    ShowValue(m_Epress, w.Epress);
    ShowValue(m_RFDIDtag, w.RFID_Tag);
    ShowValue(m_RFIDclass, w.RFID_Class);

    // Numbers show truncated towards zero.
    const std::pair<wxStaticText*, double> numbers[] = {
        {m_maxCurr, w.Maxcurrent},         {m_maxCurrHw, w.MaxcurrentHW},
        {m_currUser, w.MaxcurrentUser},    {m_currFS, w.currFS},
        {m_timoFS, w.timoFS},              {m_currTimer, w.currTimer},
        {m_timoCT, w.timoCT},              {m_setLimit, w.SetenergyLimit},
        {m_Spannung1, w.Spannung1},        {m_Spannung2, w.Spannung2},
        {m_Spannung3, w.Spannung3},        {m_Strom1, w.Strom1},
        {m_Strom2, w.Strom2},              {m_Strom3, w.Strom3},
        {m_actLeistung, w.actLeistung},    {m_EnergieSession, w.EnergieSession},
        {m_EnergieTotal, w.Energietotal},  {m_started_s, w.started_s},
        {m_ended_s, w.ended_s},            {m_started, w.started},
        {m_ended, w.ended},                {m_Grund, w.grund},
    };
    for (const auto& number : numbers) ShowValue(number.first, IntText(number.second));

    // Uptime, state and plug are turned into words by the helpers below; an unknown state or plug
    // code blanks its label.
    ShowValue(m_upTime, UpTimeText(w.UpTime));
    ShowValue(m_State, StateText(w.State));
    ShowValue(m_plug, PlugText(w.plug));
    ShowValue(m_ComModul, w.ComModul ? _("verbaut") : _("nicht verbaut"));
    // Set from the record every second, so a click on the box lasts only until the next tick.
    m_Gesperrt->SetValue(w.entsperrt);
    // Runs last, because wxStaticText resizes itself to each new text, and the widest value is
    // known only after all of them are set.
    WidenForLongValues();
}

// The layout leaves about 150 pixels for the session column; a 20-digit RFID class is wider.
// The window then grows to the right so the value is not cut off; it never shrinks, so it does
// not jump when values change back.
void WallboxFenster::WidenForLongValues() {
    // The rightmost pixel of any child: captions, values, the checkbox and the message fields
    // alike.
    int right = 0;
    for (const wxWindow* child : GetChildren())
        right = std::max(right, child->GetRect().GetRight());
    const wxSize client = GetClientSize();
    // GetRight is the last pixel inside the rectangle, so +1 gives the width used. For example, a
    // label at x 648 that is 180 wide ends at 827 and needs 836, so the client area grows from 800
    // to 836 and keeps its height.
    const int needed = right + 1 + 8;  // a small margin at the edge
    if (needed > client.x) SetClientSize(wxSize(needed, client.y));
}

wxString UpTimeText(double seconds) {
    // Whole days first, then hours, minutes and seconds from the remainder. For example, 90061 s
    // gives 1 day with 3661 left, then 1 hour with 61 left, so the text is "1 T, 1 H, 1 M, 1 S".
    const int32_t days = TruncInt(seconds / 86400);
    // days * 86400.0 is computed in double, so the product cannot overflow int32 even when the day
    // count passes 24855.
    int32_t rest = TruncInt(seconds - days * 86400.0);
    const int32_t hours = rest / 3600;
    rest %= 3600;
    return wxString::Format("%i T, %i H, %i M, %i S", days, hours, rest / 60, rest % 60);
}

// Codes 0 to 5 each have a word; any other code, negative ones included, gives an empty text.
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
    // Codes 2 and 6 land here along with every other unlisted code, so the label goes blank.
    default: return wxString();
    }
}
