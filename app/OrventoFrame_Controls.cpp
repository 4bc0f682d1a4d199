// Handlers of the main window's direct controls.
#include "OrventoFrame.h"

void OrventoFrame::Onm_ModusClick(wxCommandEvent&) {}
void OrventoFrame::Onm_maxLeistung_SliderCmdScroll(wxScrollEvent&) {}
void OrventoFrame::Onm_autosetupClick(wxCommandEvent&) {}
void OrventoFrame::Onm_ladestandStartChange(wxSpinEvent&) {}
void OrventoFrame::Onm_setuptimerClick(wxCommandEvent&) {}
void OrventoFrame::Onm_speicherFirstClick(wxCommandEvent&) {}
void OrventoFrame::Onm_speicher2CarClick(wxCommandEvent&) {}
void OrventoFrame::OnSliderSpeicherMinimumCmdScroll(wxScrollEvent&) {}
void OrventoFrame::ShowThresholdControls(bool) {}
