// The chart's control panel "Anpassen": display mode, time window and vertical scale.
#include "GrafikControl.h"
#include "WindowState.h"
#include "Grafik.h"
#include "ScreenPlacement.h"
#include <algorithm>
#include <wx/intl.h>

// Allocated in this order at program start.
const long GrafikControl::ID_Produktion = wxNewId();
const long GrafikControl::ID_Verbrauch = wxNewId();
const long GrafikControl::ID_Kombiniert = wxNewId();
const long GrafikControl::ID_Enddate = wxNewId();
const long GrafikControl::ID_STATICTEXT1 = wxNewId();
const long GrafikControl::ID_AnzeigeSpanne = wxNewId();
const long GrafikControl::ID_STATICTEXT2 = wxNewId();
const long GrafikControl::ID_LimitMinUp = wxNewId();
const long GrafikControl::ID_LowLimit = wxNewId();
const long GrafikControl::ID_LimitMax = wxNewId();
const long GrafikControl::ID_TopLimit = wxNewId();
const long GrafikControl::ID_Folgen = wxNewId();
const long GrafikControl::ID_STATICTEXT3 = wxNewId();
const long GrafikControl::ID_STATICTEXT4 = wxNewId();
const long GrafikControl::ID_Endstunde = wxNewId();
const long GrafikControl::ID_STATICTEXT5 = wxNewId();
const long GrafikControl::ID_AutoScale = wxNewId();
const long GrafikControl::ID_STATICTEXT6 = wxNewId();

namespace {
wxString Num(long long value) { return wxString::Format("%lld", value); }

// A limit stepped by whole kW; kept inside int so that endless pressing cannot overflow.
int RoundAndStep(int limit, int step) {
    // Integer division truncates toward zero, so the limit is first rounded toward zero to whole
    // kW and then stepped, e.g. -2350 with -1000 gives -2000 - 1000 = -3000, and 1750 with +1000
    // gives 2000.
    const long long next = static_cast<long long>(limit) / 1000 * 1000 + step;
    return static_cast<int>(std::min<long long>(std::max<long long>(next, INT32_MIN), INT32_MAX));
}

wxSpinButton* LimitButton(wxWindow* parent, long id, int x, int y) {
    auto* button = new wxSpinButton(parent, id, wxPoint(x, y), wxDefaultSize,
                                    wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // The toolkit reports a press only when the position moves; a wide range with the position
    // in the middle lets every press in either direction step the limit.
    button->SetRange(-1000000, 1000000);
    // The position starts in the middle of the range, so there is room to move in both directions.
    button->SetValue(0);
    return button;
}
}  // namespace

// chart is null when the parent is not a Grafik; every method that touches the chart checks it
// first.
GrafikControl::GrafikControl(wxWindow* parent, wxWindowID id)
    : chart(dynamic_cast<Grafik*>(parent)) {
    Create(parent, id, _("Anpassen"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE);
    // This is the design size; KeepControlsApart may grow it.
    SetClientSize(wxSize(452, 161));
    MoveOntoScreen(this, wxPoint(0, 0));
    auto text = [this](long tid, const wxString& label, int x, int y) {
        return new wxStaticText(this, tid, label, wxPoint(x, y));
    };
    mProduktion = new wxCheckBox(this, ID_Produktion, _("Produktion"), wxPoint(8, 16));
    mVerbrauch = new wxCheckBox(this, ID_Verbrauch, _("Verbrauch"), wxPoint(120, 16));
    mKombiniert = new wxCheckBox(this, ID_Kombiniert, _("Kombiniert"), wxPoint(232, 16));
    StaticText1 = text(ID_STATICTEXT1, _("Enddatum"), 24, 40);
    mEndDate = new wxDatePickerCtrl(this, ID_Enddate, wxDefaultDateTime, wxPoint(8, 64),
                                    wxSize(120, 30), wxDP_DEFAULT | wxDP_SHOWCENTURY);
    StaticText5 = text(ID_STATICTEXT5, _("Endstunde"), 160, 40);
    // End hour 0 to 23, starting at 23; OnInit sets it from the chart's end time when that is
    // valid.
    mEndstunde = new wxSpinCtrl(this, ID_Endstunde, "23", wxPoint(152, 64), wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, 23, 23);
    mFolgen = new wxCheckBox(this, ID_Folgen, _("Folgen"), wxPoint(264, 64));
    StaticText2 = text(ID_STATICTEXT2, _("Anzeigespanne"), 8, 96);
    // The span runs from 1 to 600 hours; OnInit replaces the initial 6 with the chart's span.
    mAnzeigeSpanne = new wxSpinCtrl(this, ID_AnzeigeSpanne, "6", wxPoint(16, 120),
                                    wxDefaultSize, wxSP_ARROW_KEYS, 1, 600, 6);
    StaticText6 = text(ID_STATICTEXT6, _("Stunden"), 120, 128);
    StaticText3 = text(ID_STATICTEXT3, _("Max Limit"), 360, 24);
    mTopLimit = text(ID_TopLimit, "1000", 360, 48);
    mLimitMax = LimitButton(this, ID_LimitMax, 408, 48);
    StaticText4 = text(ID_STATICTEXT4, _("Min Limit"), 360, 80);
    mLowLimit = text(ID_LowLimit, "-1000", 352, 104);
    mLimitMinUp = LimitButton(this, ID_LimitMinUp, 408, 104);
    mAutoScale = new wxCheckBox(this, ID_AutoScale, _("Auto Scale"), wxPoint(336, 128));
    // It measures the controls created above, so it has to come after all of them.
    KeepControlsApart();

    Bind(wxEVT_CHECKBOX, &GrafikControl::OnmProduktionClick, this, ID_Produktion);
    Bind(wxEVT_CHECKBOX, &GrafikControl::OnmVerbrauchClick, this, ID_Verbrauch);
    Bind(wxEVT_CHECKBOX, &GrafikControl::OnmKombiniertClick, this, ID_Kombiniert);
    Bind(wxEVT_DATE_CHANGED, &GrafikControl::OnmEndDateChanged, this, ID_Enddate);
    Bind(wxEVT_SPINCTRL, &GrafikControl::OnSpinCtrl1Change, this, ID_AnzeigeSpanne);
    Bind(wxEVT_SPINCTRL, &GrafikControl::OnmEndstundeChange, this, ID_Endstunde);
    Bind(wxEVT_CHECKBOX, &GrafikControl::OnmFolgenClick, this, ID_Folgen);
    Bind(wxEVT_CHECKBOX, &GrafikControl::OnmAutoScaleClick, this, ID_AutoScale);
    // The two limit buttons report each press as an up or a down event, and each handler steps by
    // a whole kW.
    Bind(wxEVT_SPIN_UP, &GrafikControl::OnmLimitMaxChangeUp, this, ID_LimitMax);
    Bind(wxEVT_SPIN_DOWN, &GrafikControl::OnmLimitMaxChangeDown, this, ID_LimitMax);
    Bind(wxEVT_SPIN_UP, &GrafikControl::OnmLimitMinUpChangeUp, this, ID_LimitMinUp);
    Bind(wxEVT_SPIN_DOWN, &GrafikControl::OnmLimitMinUpChangeDown, this, ID_LimitMinUp);
    Bind(wxEVT_LEFT_DOWN, &GrafikControl::OnLeftDown, this);
}

// The positions are those of the design; where this toolkit's controls come out larger (the
// spin controls with their two buttons side by side), the neighbour to the right or below moves
// just clear of them and the frame grows, so that nothing overlaps and nothing is cut off.
void GrafikControl::KeepControlsApart() {
    const int gap = 6;
    auto rightOf = [&](wxWindow* w) { return w->GetRect().GetRight() + 1 + gap; };
    // std::max keeps the design position unless the control to the left reaches past it.
    mFolgen->Move(std::max(264, rightOf(mEndstunde)), mFolgen->GetPosition().y);
    StaticText6->Move(std::max(120, rightOf(mAnzeigeSpanne)), StaticText6->GetPosition().y);
    // The limit labels grow with their values; leave room for seven digits and a sign.
    const int labelRight = 360 + GetTextExtent("-8888888").x + gap;
    mLimitMax->Move(std::max(408, labelRight), 48);
    mLimitMinUp->Move(std::max(408, labelRight), 104);
    const int belowButton = mLimitMinUp->GetRect().GetBottom() + 3;
    // The checkbox moves below the lower limit button only if it would reach into the button's
    // column.
    if (mAutoScale->GetRect().GetRight() >= mLimitMinUp->GetPosition().x)
        mAutoScale->Move(336, std::max(128, belowButton));
    // The client size never drops below the design size, and it grows to the farthest child edge
    // plus the gap.
    wxSize needed(452, 161);
    for (wxWindow* child : GetChildren()) {
        const wxRect r = child->GetRect();
        needed.x = std::max(needed.x, r.GetRight() + 1 + gap);
        needed.y = std::max(needed.y, r.GetBottom() + 1 + gap);
    }
    SetClientSize(needed);
}

GrafikControl::~GrafikControl() {
    // Clearing Sichtbar lets the chart's button open a new panel.
    if (chart) chart->Sichtbar = false;
}

void GrafikControl::OnInit() {
    if (!chart) return;
    mFolgen->SetValue(chart->Folgen);
    if (chart->Endzeit.IsValid()) {
        mEndDate->SetValue(chart->Endzeit);
        mEndstunde->SetValue(chart->Endzeit.GetHour());
    }
    mAnzeigeSpanne->SetValue(chart->AnzeigeSpanne);
    mAutoScale->SetValue(chart->Autoscale);
    // These take the range measured in the last redraw, or the inverted start values if no group
    // has been drawn yet.
    mMaxyLimit = chart->maxy;
    mMinyLimit = chart->miny;
    ShowLimits();
    // The mode boxes show this panel's own flags.
    mProduktion->SetValue(Produktion);
    mVerbrauch->SetValue(Verbrauch);
    mKombiniert->SetValue(Kombiniert);
}

void GrafikControl::ShowLimits() {
    // The limits are crossed over and negated for display: the lower label shows -maxy and the
    // upper shows -miny, so a maxy of 3000 reads "-3000".
    mLowLimit->SetLabel(Num(-static_cast<long long>(mMaxyLimit)));
    mTopLimit->SetLabel(Num(-static_cast<long long>(mMinyLimit)));
}

void GrafikControl::SelectMode(bool& mode) {
    // The three boxes act as a radio group: exactly one flag ends up true. Clear has the next
    // redraw start on an empty picture.
    if (chart) chart->Clear = true;
    Produktion = Verbrauch = Kombiniert = false;
    mode = true;
    mProduktion->SetValue(Produktion);
    mVerbrauch->SetValue(Verbrauch);
    mKombiniert->SetValue(Kombiniert);
}

void GrafikControl::OnmProduktionClick(wxCommandEvent&) { SelectMode(Produktion); }
void GrafikControl::OnmVerbrauchClick(wxCommandEvent&) { SelectMode(Verbrauch); }
void GrafikControl::OnmKombiniertClick(wxCommandEvent&) { SelectMode(Kombiniert); }

void GrafikControl::OnmEndDateChanged(wxDateEvent&) {
    const wxDateTime day = mEndDate->GetValue();
    if (!chart || !day.IsValid()) return;
    // The window is set to end at the last second of the chosen day, and the span of 24 h then
    // covers that whole day; following is turned off, or the next redraw would reset the end to
    // now.
    chart->Endzeit = wxDateTime(day.GetDay(), day.GetMonth(), day.GetYear(), 23, 59, 59);
    chart->SetAnzeigeSpanne(24);
    mAnzeigeSpanne->SetValue(24);
    mFolgen->SetValue(false);
    chart->Folgen = false;
    chart->Clear = true;
}

void GrafikControl::OnmEndstundeChange(wxSpinEvent&) {
    if (!chart) return;
    // Following is turned off even when Endzeit is invalid and the hour cannot be set.
    chart->Folgen = false;
    chart->Clear = true;
    mFolgen->SetValue(false);
    if (!chart->Endzeit.IsValid()) return;
    // Minute 59 makes the window end with the chosen hour; the seconds stay as they were.
    chart->Endzeit.SetHour(static_cast<wxDateTime::wxDateTime_t>(mEndstunde->GetValue()));
    chart->Endzeit.SetMinute(59);
}

void GrafikControl::OnSpinCtrl1Change(wxSpinEvent&) {
    if (!chart) return;
    chart->SetAnzeigeSpanne(mAnzeigeSpanne->GetValue());
    chart->Clear = true;
}

void GrafikControl::OnmFolgenClick(wxCommandEvent&) {
    if (chart) chart->Folgen = mFolgen->GetValue();
}

void GrafikControl::OnmAutoScaleClick(wxCommandEvent&) {
    if (!chart) return;
    // A click always leaves Autoscale on, even when it unticks the box. Only stepping a limit
    // switches it off.
    chart->Autoscale = true;
    mAutoScale->SetValue(true);
    mMaxyLimit = chart->maxy;
    mMinyLimit = chart->miny;
    ShowLimits();
}

void GrafikControl::StepLimit(int& limit, int step, wxStaticText* label) {
    if (!chart) return;
    // While still autoscaling, both limits are first taken from the shown range, so the first step
    // starts from what is on screen.
    if (mAutoScale->GetValue()) {
        mMaxyLimit = chart->maxy;
        mMinyLimit = chart->miny;
        ShowLimits();
    }
    limit = RoundAndStep(limit, step);
    // Both limits go to the chart, because Line copies both whenever Autoscale is off.
    chart->maxylimit = mMaxyLimit;
    chart->minylimit = mMinyLimit;
    label->SetLabel(Num(-static_cast<long long>(limit)));
    chart->Autoscale = false;
    mAutoScale->SetValue(false);
}

// The shown upper limit is -miny, so "up" lowers miny by 1 kW, e.g. miny -2350 (shown 2350)
// becomes -3000 (shown 3000).
void GrafikControl::OnmLimitMaxChangeUp(wxSpinEvent&) { StepLimit(mMinyLimit, -1000, mTopLimit); }
void GrafikControl::OnmLimitMaxChangeDown(wxSpinEvent&) { StepLimit(mMinyLimit, 1000, mTopLimit); }
// The same for the lower limit, shown as -maxy: "up" with maxy 1500 (shown -1500) gives 0 (shown
// 0).
void GrafikControl::OnmLimitMinUpChangeUp(wxSpinEvent&) { StepLimit(mMaxyLimit, -1000, mLowLimit); }
void GrafikControl::OnmLimitMinUpChangeDown(wxSpinEvent&) {
    StepLimit(mMaxyLimit, 1000, mLowLimit);
}

void GrafikControl::OnLeftDown(wxMouseEvent& event) { event.Skip(); }
void GrafikControl::OnmAnpassenClick(wxCommandEvent&) {}
