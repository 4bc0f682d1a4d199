// Handlers of the main window's direct controls: each choice goes to the control as a message.
#include "Autoauswahl.h"
#include "ChargeTimer.h"
#include "ControlThread.h"
#include "OrventoFrame.h"
#include "SaveFailure.h"
#include "TextFiles.h"
#include "WindowState.h"
#include <wx/intl.h>

void OrventoFrame::Onm_ModusClick(wxCommandEvent&) {
    nurSonne = !nurSonne;
    m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);
    const bool mode = nurSonne;
    Tell([mode] {
        Regelung.nurSonne = mode;
        Session.TimerStarted = false;  // choosing a mode by hand ends an active charge timer
    });
}

void OrventoFrame::Onm_maxLeistung_SliderCmdScroll(wxScrollEvent&) {
    const int32_t value = m_maxLeistung_Slider->GetValue();
    m_SliederValue->SetLabel(wxString::Format("%i", value));  // the next snapshot adds "W"
    Tell([value] { SliderValue = value; });
}

void OrventoFrame::Onm_autosetupClick(wxCommandEvent&) {
    // Opens at the vehicle the control uses now, or at the one chosen here that it has not
    // taken yet; opening and choosing change nothing until OK.
    const Snapshot shown = Steuerung.Current();
    const bool pending = shown.angewendet < vehiclePosted;
    Autoauswahl dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    dialog.Fahrzeug = pending ? chosenVehicle.ID : shown.Session.Fahrzeug;
    dialog.Gewaehlt = pending ? chosenVehicle : shown.Auto.Daten;
    dialog.OnInit();
    if (dialog.ShowModal() != wxID_OK) return;

    // One line, the chosen vehicle's ID; the old name is replaced, never appended to.
    chosenVehicle = dialog.Gewaehlt;
    if (!RewriteWholeFile(_T("LastCar.cfg"), EncodeLines({chosenVehicle.ID}))) {
        clogg.LogEntryError(_("LastCar.cfg konnte nicht geschrieben werden"));
        ShowSaveFailure(this, _T("LastCar.cfg"));
    }
    m_Fahrzeug->SetLabel(chosenVehicle.ID);
    // The vehicle and the remembered name change together, at the control's next run.
    vehiclePosted = Tell([chosen = chosenVehicle] {
        Auto.Daten = chosen;
        Session.Fahrzeug = chosen.ID;
    });
}

void OrventoFrame::Onm_ladestandStartChange(wxSpinEvent&) {
    const int32_t level = m_ladestandStart->GetValue();
    Tell([level] { Session.Vorladung = level; });
}

void OrventoFrame::Onm_setuptimerClick(wxCommandEvent&) {
    // "Start" hands the edited target to the control and switches the timer on; "Zurück"
    // leaves a running timer, its target and its level as they were.
    const Snapshot shown = Steuerung.Current();
    ChargeTimer dialog(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, shown.Session);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxDateTime target = dialog.Ziel();
    const int32_t level = dialog.ZielProzent();
    Tell([target, level] {
        Session.TimerTarget = target;
        Session.ZielProzent = level;
        Session.TimerStarted = true;
    });
    m_Modus->SetBitmap(Sonne_Netz);
}

void OrventoFrame::Onm_speicherFirstClick(wxCommandEvent&) {
    const bool first = m_speicherFirst->IsChecked();
    Tell([first] { Regelung.speicherFirst = first; });
    if (first)
        ShowThresholdControls(true);
    else if (!m_speicher2Car->IsChecked())
        ShowThresholdControls(false);
}

void OrventoFrame::Onm_speicher2CarClick(wxCommandEvent&) {
    const bool toCar = m_speicher2Car->IsChecked();
    Tell([toCar] { Regelung.speicher2Car = toCar; });
    if (toCar)
        ShowThresholdControls(true);
    else if (!m_speicherFirst->IsChecked())
        ShowThresholdControls(false);
}

void OrventoFrame::OnSliderSpeicherMinimumCmdScroll(wxScrollEvent&) {
    const int value = SliderSpeicherMinimum->GetValue();
    speicherMinimumValue->SetLabel(wxString::Format("%i", value));
    Tell([value] { Regelung.speicherMinimum = value; });  // percent
}

void OrventoFrame::ShowThresholdControls(bool show) {
    SliderSpeicherMinimum->Show(show);
    StaticTextBeschriftungSpeicherMinimum->Show(show);
    speicherMinimumValue->Show(show);
    StaticTextSpeicherMinimumProzent->Show(show);
}
