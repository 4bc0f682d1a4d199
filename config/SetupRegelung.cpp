// The control setup dialog: controls, presetting from Regelung, and the values by key.
#include "SetupRegelung.h"
#include "Globals.h"
#include "NumberText.h"
#include <algorithm>
#include <climits>
#include <wx/font.h>
#include <wx/intl.h>

// Each ID is fetched from wxNewId once, when static objects are initialised, so every control in
// the dialog gets its own number before any dialog is built.
const long SetupRegelung::ID_STATICTEXT1 = wxNewId();
const long SetupRegelung::ID_STATICTEXT2 = wxNewId();
const long SetupRegelung::ID_InitBilanz = wxNewId();
const long SetupRegelung::ID_CHECKBOX1 = wxNewId();
const long SetupRegelung::ID_STATICTEXT3 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL8 = wxNewId();
const long SetupRegelung::ID_STATICTEXT4 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL2 = wxNewId();
const long SetupRegelung::ID_STATICTEXT6 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL3 = wxNewId();
const long SetupRegelung::ID_STATICTEXT8 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL4 = wxNewId();
const long SetupRegelung::ID_STATICTEXT10 = wxNewId();
const long SetupRegelung::ID_STATICTEXT11 = wxNewId();
const long SetupRegelung::ID_MaxLeistung = wxNewId();
const long SetupRegelung::ID_STATICTEXT13 = wxNewId();
const long SetupRegelung::ID_STATICTEXT14 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL5 = wxNewId();
const long SetupRegelung::ID_STATICTEXT17 = wxNewId();
const long SetupRegelung::ID_STATICTEXT16 = wxNewId();
const long SetupRegelung::ID_TEXTCTRL6 = wxNewId();

namespace {
// Converts a UTF-8 literal to wxString before the catalogue lookup, so texts such as
// "Rückfalleinstellungen" keep their umlauts whether or not a translation exists.
wxString Text(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

// The default size lets the label size itself to its translated text; KeepLeftOfField later relies
// on that width.
wxStaticText* Label(wxWindow* parent, long id, const char* text, int x, int y) {
    return new wxStaticText(parent, id, Text(text), wxPoint(x, y), wxDefaultSize, 0,
                            _T("ID_STATICTEXT"));
}

// The placeholder is the control's initial value, not translated; OnInit replaces it.
wxTextCtrl* Field(wxWindow* parent, long id, const char* placeholder, int x, int y, int w,
                  int h = 24) {
    return new wxTextCtrl(parent, id, placeholder, wxPoint(x, y), wxSize(w, h), 0,
                          wxDefaultValidator, _T("ID_TEXTCTRL"));
}

// Moves a label left where its text would otherwise reach into the field on its row.
void KeepLeftOfField(wxStaticText* label) {
    const wxRect at = label->GetRect();
    int fieldX = INT_MAX;  // left edge of the nearest field to the right on the label's row
    for (wxWindow* sibling : label->GetParent()->GetChildren()) {
        const wxRect field = sibling->GetRect();
        // Only text controls whose left edge lies right of the label's left edge can be the field
        // of its row.
        if (!dynamic_cast<wxTextCtrl*>(sibling) || field.x <= at.x) continue;
        // Skips fields with no vertical overlap with the label, so fields on other rows never move
        // it.
        if (field.GetBottom() < at.y || field.y > at.GetBottom()) continue;
        fieldX = std::min(fieldX, field.x);
    }
    // Example: a label at x=16, 230 px wide, has GetRight()=245; 245+6 > 240 for the field at 240,
    // so it moves to 240-6-230 = 4 and keeps a 6 px gap.
    if (fieldX != INT_MAX && at.GetRight() + 6 > fieldX) label->Move(fieldX - 6 - at.width, at.y);
}

// A heading in a larger font, sized for that font so that it is shown whole.
void UseSansFont(wxStaticText* label, int points) {
    label->SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                          false, _T("Sans")));
    // The label still measures itself in the old font here; the text extent uses the new one.
    label->SetSize(label->GetTextExtent(label->GetLabel()));
}
}  // namespace

SetupRegelung::SetupRegelung(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size) {
    // Two-step creation: the dialog window must exist before CreateControls can parent anything to
    // it.
    Create(parent, id, Text("Setup Regelung"), pos, size, wxDEFAULT_DIALOG_STYLE, _T("id"));
    // Every position below is absolute inside this 800×440 client area; there is no sizer.
    SetClientSize(wxSize(800, 440));
    CreateControls();
}

void SetupRegelung::CreateControls() {
    // Each label names the unit its field takes: watts, milliamperes, minutes, seconds.
    StaticText1 = Label(this, ID_STATICTEXT1, "Regelung", 128, 8);
    UseSansFont(StaticText1, 20);
    StaticText2 = Label(this, ID_STATICTEXT2, "Ladestart bei Überschuss (W):", 16, 56);
    // "99999" only stands until OnInit fills in the control's value.
    m_initBilanz = Field(this, ID_InitBilanz, "99999", 240, 56, 56);
    m_sunOnly = new wxCheckBox(this, ID_CHECKBOX1, Text("nur Sonne tanken"), wxPoint(304, 56),
                               wxDefaultSize, 0, wxDefaultValidator, _T("ID_CHECKBOX1"));
    m_sunOnly->SetValue(false);
    StaticText12 = Label(this, ID_STATICTEXT3, "Max. Entladeleistung Speicher (W):", 472, 56);
    m_maxSpeicherEntladung = Field(this, ID_TEXTCTRL8, "1500", 704, 56, 56, 25);
    StaticText3 = Label(this, ID_STATICTEXT4, "Netzleistung b. Laden (W):", 72, 80);
    m_Ladebilanz = Field(this, ID_TEXTCTRL2, "99999", 240, 80, 56);
    StaticText4 = Label(this, ID_STATICTEXT6, "geduldeter Netzbezug (W)", 80, 104);
    m_maxBezug = Field(this, ID_TEXTCTRL3, "99999", 240, 104, 56);
    StaticText5 = Label(this, ID_STATICTEXT8, "für", 304, 104);
    m_timerBezug = Field(this, ID_TEXTCTRL4, "999", 328, 104, 48);
    StaticText7 = Label(this, ID_STATICTEXT10, "min", 384, 104);
    StaticText6 = Label(this, ID_STATICTEXT11, "Ladestrom begrenzen auf (mA)", 40, 128);
    m_maxLeistung = Field(this, ID_MaxLeistung, "99999", 240, 128, 80);
    StaticText8 = Label(this, ID_STATICTEXT13, "Rückfalleinstellungen bei Verbinungsfehler", 88,
                        160);
    UseSansFont(StaticText8, 14);
    StaticText9 = Label(this, ID_STATICTEXT14, "Timeout (s):", 168, 184);
    m_failsafeTimeout = Field(this, ID_TEXTCTRL5, "999", 232, 184, 56);
    // A few pixels right of the field it explains, so the two do not touch.
    StaticText11 = Label(this, ID_STATICTEXT17, "(0 = kein failsafe)", 296, 188);
    StaticText10 = Label(this, ID_STATICTEXT16, "Ladestrom nach Timeout (mA)", 48, 208);
    m_failsafeStrom = Field(this, ID_TEXTCTRL6, "99999", 232, 208, 80);
    // The stock IDs let wxDialog's own handlers close a modal run with wxID_OK or wxID_CANCEL.
    Button1 = new wxButton(this, wxID_OK, Text("Ok"), wxPoint(192, 240));
    Button2 = new wxButton(this, wxID_CANCEL, Text("CANCEL"), wxPoint(304, 240));
    // Runs after every field exists, since the check scans the siblings; the labels right of their
    // field ("für", "min", the failsafe note) are left out.
    for (wxStaticText* label :
         {StaticText2, StaticText12, StaticText3, StaticText4, StaticText6, StaticText9,
          StaticText10})
        KeepLeftOfField(label);
    // Must follow the label pass and field placement: the hint is placed from the field's final
    // rectangle.
    m_maxLeistungHinweis = AddCurrentHint(m_maxLeistung);
    m_failsafeStromHinweis = AddCurrentHint(m_failsafeStrom);
}

wxStaticText* SetupRegelung::AddCurrentHint(wxTextCtrl* field) {
    const wxRect at = field->GetRect();
    // Example: m_maxLeistung at x=240, 80 px wide, has GetRight()=319, so its hint sits at x=328,
    // 4 px lower to line up with the text.
    wxStaticText* hint = new wxStaticText(this, wxID_ANY, Text("unter 6000 mA?"),
                                          wxPoint(at.GetRight() + 9, at.y + 4));
    hint->SetForegroundColour(*wxRED);
    // Hidden until UpdateCurrentHints has judged the field's text.
    hint->Hide();
    // Fires on each keystroke; ChangeValue does not send this event, which is why OnInit updates
    // the hints itself.
    field->Bind(wxEVT_TEXT, &SetupRegelung::OnCurrentText, this);
    return hint;
}

void SetupRegelung::OnCurrentText(wxCommandEvent& event) {
    UpdateCurrentHints();
    // Skip lets the text control's default handling go on after the hints are updated.
    event.Skip();
}

void SetupRegelung::UpdateCurrentHints() {
    // The maximum charge current has no meaning at 0, so 0 shows the hint there; the failsafe
    // current accepts 0.
    m_maxLeistungHinweis->Show(StromZuKlein(m_maxLeistung->GetValue(), false));
    m_failsafeStromHinweis->Show(StromZuKlein(m_failsafeStrom->GetValue(), true));
}

bool StromZuKlein(const wxString& text, bool nullErlaubt) {
    // Trims a copy; a field holding only spaces counts as empty and shows no hint.
    if (wxString(text).Trim(true).Trim(false).empty()) return false;
    const double strom = LeadingDouble(text);
    // Examples: "16" gives 16 < 6000, so true; "0" with nullErlaubt gives false; "6000" gives
    // false.
    return strom < kMindestStrom && !(nullErlaubt && strom == 0);
}

void SetupRegelung::OnInit(const cRegelung& Regelung) {
    // The dialog shows what the control uses, not the text stored in the file.
    m_sunOnly->SetValue(Regelung.nurSonne);
    // ChangeValue sets the text without a wxEVT_TEXT, so the hints are updated once at the end
    // instead of once per field.
    m_initBilanz->ChangeValue(IntText(Regelung.initBilanz));
    m_failsafeStrom->ChangeValue(IntText(Regelung.failsafeStrom));
    m_maxLeistung->ChangeValue(IntText(Regelung.maxLadeStrom));
    m_maxBezug->ChangeValue(IntText(Regelung.maxBezug));
    m_Ladebilanz->ChangeValue(IntText(Regelung.Ladebilanz));
    m_maxSpeicherEntladung->ChangeValue(IntText(Regelung.maxSpeicherEntladung));
    m_timerBezug->ChangeValue(IntText(Regelung.timerBezug));
    m_failsafeTimeout->ChangeValue(IntText(Regelung.failsafeTimeout));
    UpdateCurrentHints();
}

wxString SetupRegelung::Exchange(const wxString& name) const {
    // The checkbox has no text of its own, so it is reported as "1" or "0".
    if (name == "NurSonne") return m_sunOnly->GetValue() ? _T("1") : _T("0");
    // Maps each configuration key to the field whose raw text is returned.
    const struct {
        const char* key;  // UTF-8
        wxTextCtrl* field;
    } table[] = {
        {"Startüberschuss", m_initBilanz},
        {"Netz_bei_Ladung", m_Ladebilanz},
        {"max_Speicher_Entladung", m_maxSpeicherEntladung},
        {"Maximaler_Bezug_Ladung", m_maxBezug},
        {"TimerBezugLaden", m_timerBezug},
        {"MaxLadeStrom", m_maxLeistung},
        {"FailsafeTimeout", m_failsafeTimeout},
        {"FailsafeStrom", m_failsafeStrom},
    };
    for (const auto& row : table)
        if (name == wxString::FromUTF8(row.key)) return row.field->GetValue();
    // Any unmatched name gets this translated message rather than an empty string.
    return Text("keine Daten vom Dialog");
}
