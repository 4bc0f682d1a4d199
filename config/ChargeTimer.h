// The charge timer dialog: target date, time of day and battery level of the car.
#pragma once
#include "SessionAnlage.h"
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

// Edits copies of the target moment and level, starting from the running timer of the session
// it is given; "Start" ends it with wxID_OK and the opener hands Ziel() and ZielProzent() to the
// control, "Zurück" leaves a running timer exactly as it was.
class ChargeTimer : public wxDialog {
public:
    ChargeTimer(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, const SessionAnlage& laufend = {});

    // The edited target moment and level.
    wxDateTime Ziel() const { return target; }
    int ZielProzent() const { return zielProzent; }

    void OnInit(wxInitDialogEvent& event);
    void Onm_changeDateChangeUp(wxSpinEvent& event);
    void Onm_changeDateChangeDown(wxSpinEvent& event);
    void Onm_targetStundeChange(wxSpinEvent& event);
    void Onm_targetMinutenChange(wxSpinEvent& event);
    void Onm_targetProzentCmdScroll(wxScrollEvent& event);

    static const long ID_changeDate, ID_targetDate, ID_targetStunde, ID_targetMinuten,
        ID_targetProzent, ID_STATICTEXT1;

    wxStaticText* m_targetDate = nullptr;
    wxSpinButton* m_changeDate = nullptr;
    wxSpinCtrl* m_targetStunde = nullptr;
    wxSpinCtrl* m_targetMinuten = nullptr;
    wxStaticText* m_valueProzent = nullptr;
    wxSlider* m_targetProzent = nullptr;
    wxButton* back = nullptr;
    wxButton* Ok = nullptr;

private:
    // The spin button's position the last step was measured from; it goes back to 0 after
    // every step so that one click is one day and its range never limits the date.
    int spinBase = 0;
    wxDateTime target;    // the edited target moment, local time
    int zielProzent = 100;  // the edited target level, percent
    SessionAnlage laufend;  // the session as the window showed it at the opening

    void CreateControls();
    void FitSpinControls();
    void StepDate(int position);
    void ResetSpinButton();
    void ShowTargetDate();
    void TakeProzent();
};
