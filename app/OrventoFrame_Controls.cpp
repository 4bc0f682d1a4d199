// Handlers of the main window's direct controls.
#include "Autoauswahl.h"
#include "ChargeTimer.h"
#include "Globals.h"
#include "OrventoFrame.h"
#include "SaveFailure.h"
#include "TextFiles.h"
#include <wx/intl.h>

void OrventoFrame::Onm_ModusClick(wxCommandEvent&) {
    nurSonne = !nurSonne;
    Regelung.nurSonne = nurSonne;
    m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);
    Session.TimerStarted = false;  // choosing a mode by hand ends an active charge timer
}

void OrventoFrame::Onm_maxLeistung_SliderCmdScroll(wxScrollEvent&) {
    SliderValue = m_maxLeistung_Slider->GetValue();
    m_SliederValue->SetLabel(wxString::Format("%i", SliderValue));  // the cycle adds "W"
}

void OrventoFrame::Onm_autosetupClick(wxCommandEvent&) {
    Autoauswahl dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog.OnInit();
    if (dialog.ShowModal() != wxID_OK) return;

    // One line, the chosen vehicle's ID; the old name is replaced, never appended to.
    if (!RewriteWholeFile(_T("LastCar.cfg"), EncodeLines({Auto.Daten.ID}))) {
        clogg.LogEntryError(_("LastCar.cfg konnte nicht geschrieben werden"));
        ShowSaveFailure(this, _T("LastCar.cfg"));
    }
    m_Fahrzeug->SetLabel(Auto.Daten.ID);
}

void OrventoFrame::Onm_ladestandStartChange(wxSpinEvent&) {
    Session.Vorladung = m_ladestandStart->GetValue();
}

void OrventoFrame::Onm_setuptimerClick(wxCommandEvent&) {
    // "Start" writes the edited target into Session and switches the timer on; "Zurück" leaves
    // a running timer, its target and its level as they were.
    ChargeTimer dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    if (dialog.ShowModal() != wxID_OK) return;
    Session.TimerStarted = true;
    m_Modus->SetBitmap(Sonne_Netz);
}

void OrventoFrame::Onm_speicherFirstClick(wxCommandEvent&) {
    Regelung.speicherFirst = m_speicherFirst->IsChecked();
    if (Regelung.speicherFirst)
        ShowThresholdControls(true);
    else if (!Regelung.speicher2Car)
        ShowThresholdControls(false);
}

void OrventoFrame::Onm_speicher2CarClick(wxCommandEvent&) {
    Regelung.speicher2Car = m_speicher2Car->IsChecked();
    if (Regelung.speicher2Car)
        ShowThresholdControls(true);
    else if (!Regelung.speicherFirst)
        ShowThresholdControls(false);
}

void OrventoFrame::OnSliderSpeicherMinimumCmdScroll(wxScrollEvent&) {
    const int value = SliderSpeicherMinimum->GetValue();
    speicherMinimumValue->SetLabel(wxString::Format("%i", value));
    Regelung.speicherMinimum = value;  // percent; the next control run uses it
}

void OrventoFrame::ShowThresholdControls(bool show) {
    SliderSpeicherMinimum->Show(show);
    StaticTextBeschriftungSpeicherMinimum->Show(show);
    speicherMinimumValue->Show(show);
    StaticTextSpeicherMinimumProzent->Show(show);
}
