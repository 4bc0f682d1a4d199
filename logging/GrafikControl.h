// The chart's control panel "Anpassen": display mode, time window and vertical scale.
#pragma once
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/frame.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

class Grafik;

// Small frame that writes the user's choices straight into its parent chart.
class GrafikControl : public wxFrame {
public:
    GrafikControl(wxWindow* parent, wxWindowID id = -1);
    virtual ~GrafikControl();
    // Loads the chart's current state into the controls.
    void OnInit();

    void OnmProduktionClick(wxCommandEvent& event);
    void OnmVerbrauchClick(wxCommandEvent& event);
    void OnmKombiniertClick(wxCommandEvent& event);
    void OnmEndDateChanged(wxDateEvent& event);
    void OnSpinCtrl1Change(wxSpinEvent& event);
    void OnmEndstundeChange(wxSpinEvent& event);
    void OnmFolgenClick(wxCommandEvent& event);
    void OnmAutoScaleClick(wxCommandEvent& event);
    void OnmLimitMaxChangeUp(wxSpinEvent& event);
    void OnmLimitMaxChangeDown(wxSpinEvent& event);
    void OnmLimitMinUpChangeUp(wxSpinEvent& event);
    void OnmLimitMinUpChangeDown(wxSpinEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnmAnpassenClick(wxCommandEvent& event);

    static const long ID_Produktion, ID_Verbrauch, ID_Kombiniert, ID_Enddate, ID_STATICTEXT1,
        ID_AnzeigeSpanne, ID_STATICTEXT2, ID_LimitMinUp, ID_LowLimit, ID_LimitMax, ID_TopLimit,
        ID_Folgen, ID_STATICTEXT3, ID_STATICTEXT4, ID_Endstunde, ID_STATICTEXT5, ID_AutoScale,
        ID_STATICTEXT6;

    wxCheckBox* mKombiniert = nullptr;
    wxStaticText* mLowLimit = nullptr;
    wxCheckBox* mFolgen = nullptr;
    wxStaticText* StaticText2 = nullptr;
    wxSpinCtrl* mEndstunde = nullptr;
    wxStaticText* StaticText6 = nullptr;
    wxSpinButton* mLimitMinUp = nullptr;
    wxCheckBox* mProduktion = nullptr;
    wxCheckBox* mVerbrauch = nullptr;
    wxStaticText* StaticText1 = nullptr;
    wxStaticText* StaticText3 = nullptr;
    wxStaticText* StaticText5 = nullptr;
    wxStaticText* mTopLimit = nullptr;
    wxSpinButton* mLimitMax = nullptr;
    wxSpinCtrl* mAnzeigeSpanne = nullptr;
    wxStaticText* StaticText4 = nullptr;
    wxCheckBox* mAutoScale = nullptr;
    wxDatePickerCtrl* mEndDate = nullptr;
    int mMaxyLimit = 0;  // bottom of the scale as a chart value
    int mMinyLimit = 0;  // top of the scale as a chart value

private:
    void SelectMode(bool& mode);
    // Shared steps of the four limit buttons: limit is mMaxyLimit or mMinyLimit.
    void StepLimit(int& limit, int step, wxStaticText* label);
    void ShowLimits();
    void KeepControlsApart();
    Grafik* chart = nullptr;  // the parent chart; the panel never outlives it
};
