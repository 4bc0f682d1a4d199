// The charge timer dialog: date stepping, hour, minute and target level.
#include "ChargeTimer.h"
#include "Clock.h"
#include <algorithm>
#include <wx/font.h>
#include <wx/intl.h>

const long ChargeTimer::ID_changeDate = wxNewId();
const long ChargeTimer::ID_targetDate = wxNewId();
const long ChargeTimer::ID_targetStunde = wxNewId();
const long ChargeTimer::ID_targetMinuten = wxNewId();
const long ChargeTimer::ID_targetProzent = wxNewId();
const long ChargeTimer::ID_STATICTEXT1 = wxNewId();

namespace {
wxString Text(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

wxFont BigFont() {
    return wxFont(48, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  _T("Sans"));
}

// Shows a text in the big font; the label is sized by the text's extent in that font, as it
// would still measure itself in the old one.
void SetBigLabel(wxStaticText* label, const wxString& text) {
    label->SetLabel(text);
    label->SetSize(label->GetTextExtent(text));
}

wxSpinCtrl* BigSpin(wxWindow* parent, long id, int x, int max, int initial) {
    wxSpinCtrl* spin = new wxSpinCtrl(parent, id, wxString::Format("%i", initial),
                                      wxPoint(x, 144), wxSize(152, 88), wxSP_ARROW_KEYS, 0, max,
                                      initial, _T("ID_SPINCTRL"));
    spin->SetFont(BigFont());
    return spin;
}
}  // namespace

ChargeTimer::ChargeTimer(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         const SessionAnlage& laufend)
    : laufend(laufend) {
    Create(parent, id, Text("Lade-Timer"), pos, size, wxDEFAULT_DIALOG_STYLE, _T("id"));
    SetClientSize(wxSize(800, 440));
    CreateControls();

    Connect(wxID_ANY, wxEVT_INIT_DIALOG, wxInitDialogEventHandler(ChargeTimer::OnInit));
    Connect(ID_changeDate, wxEVT_SPIN_UP, wxSpinEventHandler(ChargeTimer::Onm_changeDateChangeUp));
    Connect(ID_changeDate, wxEVT_SPIN_DOWN,
            wxSpinEventHandler(ChargeTimer::Onm_changeDateChangeDown));
    Connect(ID_targetStunde, wxEVT_SPINCTRL, wxSpinEventHandler(ChargeTimer::Onm_targetStundeChange));
    Connect(ID_targetMinuten, wxEVT_SPINCTRL,
            wxSpinEventHandler(ChargeTimer::Onm_targetMinutenChange));
    for (wxEventType type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP,
                             wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE,
                             wxEVT_SCROLL_CHANGED})
        Connect(ID_targetProzent, type, wxScrollEventHandler(ChargeTimer::Onm_targetProzentCmdScroll));
    Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { TakeProzent(); }, ID_targetProzent);
}

void ChargeTimer::CreateControls() {
    m_targetDate = new wxStaticText(this, ID_targetDate, _T("19.08.2017"), wxPoint(224, 56),
                                    wxDefaultSize, 0, _T("ID_targetDate"));
    m_targetDate->SetFont(BigFont());
    SetBigLabel(m_targetDate, m_targetDate->GetLabel());
    m_changeDate = new wxSpinButton(this, ID_changeDate, wxPoint(608, 48), wxSize(80, 88),
                                    wxSP_VERTICAL | wxSP_ARROW_KEYS, _T("ID_changeDate"));
    m_changeDate->SetRange(-14, 14);
    m_changeDate->SetValue(0);
    m_targetStunde = BigSpin(this, ID_targetStunde, 240, 23, 12);
    m_targetMinuten = BigSpin(this, ID_targetMinuten, 424, 59, 45);
    m_valueProzent = new wxStaticText(this, ID_STATICTEXT1, _T("100 %"), wxPoint(312, 240),
                                      wxDefaultSize, 0, _T("ID_STATICTEXT1"));
    m_valueProzent->SetFont(BigFont());
    SetBigLabel(m_valueProzent, m_valueProzent->GetLabel());
    m_targetProzent = new wxSlider(this, ID_targetProzent, 100, 0, 100, wxPoint(72, 320),
                                   wxSize(664, 28), 0, wxDefaultValidator, _T("ID_targetProzent"));
    // The buttons end inside the 440 pixels of the dialog (a small touch screen shows no more).
    back = new wxButton(this, wxID_CANCEL, Text("Zurück"), wxPoint(168, 362), wxSize(170, 70));
    Ok = new wxButton(this, wxID_OK, Text("Start"), wxPoint(480, 362), wxSize(170, 69));
}

void ChargeTimer::FitSpinControls() {
    // The toolkit measures the big font only once the dialog is on its way to the screen; then
    // each field grows to what two digits and both arrows need, and the minutes move along.
    for (wxSpinCtrl* spin : {m_targetStunde, m_targetMinuten}) {
        spin->InvalidateBestSize();
        spin->SetSize(std::max(152, spin->GetBestSize().x), 88);
    }
    m_targetMinuten->Move(std::max(424, m_targetStunde->GetRect().GetRight() + 32), 144);
}

void ChargeTimer::OnInit(wxInitDialogEvent& event) {
    FitSpinControls();
    const SessionAnlage& Session = laufend;
    if (Session.TimerStarted && Session.TimerTarget.IsValid()) {
        // A running timer is shown as it runs: "Start" without an edit must not turn it into
        // "now, 100 %", which would charge from the grid at full power at once.
        target = Session.TimerTarget;
        zielProzent = std::clamp(Session.ZielProzent, 0, 100);
        m_targetProzent->SetValue(zielProzent);
        SetBigLabel(m_valueProzent, wxString::Format("%i%%", zielProzent));
    } else {
        // The seconds of this moment stay in the target; only date, hour and minute are edited.
        target = wxDateTime(static_cast<time_t>(Clock::Now()));
        zielProzent = 100;
    }
    ShowTargetDate();
    m_targetStunde->SetValue(target.GetHour());
    m_targetMinuten->SetValue(target.GetMinute());
    event.Skip();
}

void ChargeTimer::Onm_changeDateChangeUp(wxSpinEvent& event) { StepDate(event.GetPosition()); }

void ChargeTimer::Onm_changeDateChangeDown(wxSpinEvent& event) { StepDate(event.GetPosition()); }

void ChargeTimer::StepDate(int position) {
    const int days = position - spinBase;
    spinBase = position;
    // A step is 24 hours, so across a change between summer and winter time the target's
    // clock time moves by an hour. The hour and minute fields follow the target so that they
    // always show the moment the timer will aim at.
    target.Add(wxTimeSpan::Hours(24L * days));
    ShowTargetDate();
    m_targetStunde->SetValue(target.GetHour());
    m_targetMinuten->SetValue(target.GetMinute());
    // The toolkit records the new position only after this handler returns, so the button is
    // set back to 0 afterwards.
    CallAfter(&ChargeTimer::ResetSpinButton);
}

void ChargeTimer::ResetSpinButton() {
    m_changeDate->SetValue(0);
    spinBase = 0;
}

void ChargeTimer::ShowTargetDate() {
    SetBigLabel(m_targetDate, target.Format(_T("%d.%m.%Y")));
}

void ChargeTimer::Onm_targetStundeChange(wxSpinEvent&) {
    target.SetHour(static_cast<wxDateTime::wxDateTime_t>(m_targetStunde->GetValue()));
}

void ChargeTimer::Onm_targetMinutenChange(wxSpinEvent&) {
    target.SetMinute(static_cast<wxDateTime::wxDateTime_t>(m_targetMinuten->GetValue()));
}

void ChargeTimer::Onm_targetProzentCmdScroll(wxScrollEvent&) { TakeProzent(); }

void ChargeTimer::TakeProzent() {
    zielProzent = m_targetProzent->GetValue();
    SetBigLabel(m_valueProzent, wxString::Format("%i%%", zielProzent));
}
