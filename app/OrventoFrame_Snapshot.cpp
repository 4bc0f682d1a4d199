// The window's side of the control: shows each snapshot the control thread publishes, and
// hands the window's choices over as messages.
#include "Clock.h"
#include "ControlThread.h"
#include "StatusTexts.h"
#include "WriteStatus.h"
#include "WindowState.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "WarningBox.h"
#include <algorithm>
#include <ctime>
#include <wx/intl.h>

namespace {
wxString LocalTime(int32_t seconds, const char* format) {
    const time_t t = seconds;
    struct tm local {};
    localtime_r(&t, &local);
    char buffer[64];
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) buffer[0] = '\0';
    return wxString::FromUTF8(buffer);
}

// "Label: value" when the status is 0, "Label: status text" otherwise.
wxString ValueOrStatus(const wxString& label, double value, int32_t status) {
    return label + (status == 0 ? IntText(value) : Statustext(status));
}
}  // namespace

void OrventoFrame::OnSnapshot(wxThreadEvent&) {
    // Several wake-ups may be queued while the window was busy; one look at the newest
    // snapshot serves them all.
    const Snapshot s = Steuerung.Latest();
    if (s.cycles == shownCycles) return;
    ShowSnapshot(s);
}

void OrventoFrame::ShowSnapshot(const Snapshot& s) {
    shownCycles = s.cycles;
    // The window takes the control's mode once it has applied every choice made here: a
    // timer that ended, or a mode set from afar, then shows, and a click toggles from there.
    if (s.angewendet >= lastPosted) nurSonne = s.Regelung.nurSonne;
    ShowPlantStatus(s);
    ShowPowerAndSession(s);
    ShowControlsAndPictures(s);
    ShowTimers(s);
    ShowControlWarning(s);
    ShowWriteNotice();
}

void OrventoFrame::ShowWriteNotice() {
    const uint64_t changes = WriteStatus::Changes();
    if (changes == shownWrites) return;
    shownWrites = changes;
    const wxString notice = WriteStatus::Notice();
    m_schreibHinweis->SetLabel(notice);
    m_schreibHinweis->Show(!notice.empty());
}

void OrventoFrame::RunCycleHere() {
    Steuerung.RunOnce();
    ShowSnapshot(Steuerung.Latest());
}

uint64_t OrventoFrame::Tell(std::function<void()> message) {
    lastPosted = Steuerung.Post(std::move(message));
    return lastPosted;
}

void OrventoFrame::ShowControlWarning(const Snapshot& s) {
    if (s.hinweisNr == shownHinweis) return;
    shownHinweis = s.hinweisNr;
    if (!s.hinweis.empty()) WarningBox::Open(this, s.hinweis);
}

void OrventoFrame::ShowPlantStatus(const Snapshot& s) {
    const SolarAnlage& Solar = s.Solar;
    const HausAnlage& Haus = s.Haus;
    const SpeicherAnlage& Speicher = s.Speicher;
    const NetzAnlage& Netz = s.Netz;
    StatusBar->SetStatusText(ValueOrStatus(_("Solar: "), Solar.Leistung, Solar.Status), 0);
    StatusBar->SetStatusText(ValueOrStatus(_("Haus: "), Haus.Leistung, Haus.Status), 1);
    StatusBar->SetStatusText(_("WR: ") + Statustext(Speicher.Status), 2);
    StatusBar->SetStatusText(ValueOrStatus(_("Netz: "), Netz.Leistung, Netz.Status), 3);
    StatusBar->SetStatusText(
        ValueOrStatus(_("Speicher: "), Speicher.Leistung, Speicher.Status), 5);
    if (Speicher.Status == 0)
        StatusBar->SetStatusText(wxString::Format("%i", Solar.BatterySOC) + "%", 6);
}

void OrventoFrame::ShowPowerAndSession(const Snapshot& s) {
    const WallboxAnlage& WallboxV = s.WallboxV;
    const SessionAnlage& Session = s.Session;
    const cRegelung& Regelung = s.Regelung;
    m_avLeistung->SetLabel(IntText(Regelung.avlLeistung));
    m_avLeistung->SetForegroundColour(Regelung.avlLeistung < 0 ? wxColour("RED")
                                                               : wxColour("GREEN"));
    if (WallboxV.entsperrt) {
        m_releasedLeistung->SetLabel(
            IntText(WallboxV.Maxcurrent * Session.Summenspannung / 1000));
        m_freigegebenEinheit->SetLabel(_("W"));
    } else {
        m_releasedLeistung->SetLabel(_("gesperrt"));
        m_freigegebenEinheit->SetLabel(wxEmptyString);
    }
    m_currLeistung->SetLabel(IntText(WallboxV.actLeistung));

    if (Session.Startzeit == 0) {
        m_sessionStatus->SetLabel(_("keine Session"));
        m_sessionStart->SetLabel(_("keine Session"));
        m_sessionEnde->SetLabel(_("keine Session"));
        m_dauer->SetLabel(wxEmptyString);
    } else {
        m_sessionStart->SetLabel(LocalTime(Session.Startzeit, "%H:%M %d-%m-%Y"));
        if (Session.Endzeit != 0) {
            m_sessionEnde->SetLabel(LocalTime(Session.Endzeit, "%H:%M %d-%m-%Y"));
        } else {
            m_dauer->SetLabel(cRegelung::Dauertext(Session.Sessiondauer));
            m_sessionEnde->SetLabel(wxEmptyString);
        }
    }
    ShowChargeLevel(s.Auto, Session.geladeneW, Session.Vorladung);
    m_geladeneW->SetLabel(IntText(Session.geladeneW));
    const bool fullEco = Session.Ladungcount == 0 || Session.Bezugcount == 0;
    m_Oeko->SetLabel(fullEco ? wxString("100") : IntText(Session.Oekobilaz));
    if (WallboxV.AutoVerbunden)
        m_sessionStatus->SetLabel(_("läuft"));
    else if (Session.Startzeit != 0)
        m_sessionStatus->SetLabel(_("beendet"));
    else
        m_sessionStatus->SetLabel(_("keine Session"));
}

void OrventoFrame::ShowChargeLevel(const cAuto& Auto, double geladeneW, int32_t Vorladung) {
    // Without a capacity (no vehicle chosen) the charged share is unknown: the level shows "?"
    // instead of dividing by zero.
    if (Auto.Daten.Kapazitaet <= 0) {
        m_LadestandAuto->SetLabel(_T("?"));
        return;
    }
    const int64_t level = int64_t(cRegelung::Zuladung(Auto, geladeneW)) + Vorladung;
    if (level > 100) return;
    m_LadestandAuto->SetLabel(level > 0 ? wxString::Format("%i", int(level)) : wxString("?"));
}

void OrventoFrame::ShowControlsAndPictures(const Snapshot& s) {
    const WallboxAnlage& WallboxV = s.WallboxV;
    const SessionAnlage& Session = s.Session;
    const int maximum = TruncInt(WallboxV.MaxcurrentHW * 690 / 1000);
    const bool allApplied = s.angewendet >= lastPosted;  // taken before this shows sends more
    // A limit below 6 A on one phase is no limit (a station that has not answered yet, the
    // charge controller while unplugged): the slider keeps its range and the user's value
    // until the next real limit.
    if (allApplied && s.SliderValue >= 1380 &&
        s.SliderValue != m_maxLeistung_Slider->GetValue())
        m_maxLeistung_Slider->SetValue(s.SliderValue);  // a limit set from afar
    int32_t sliderValue = m_maxLeistung_Slider->GetValue();
    if (maximum >= 1380) {
        m_maxLeistung_Slider->SetRange(1380, std::max(maximum, 1381));  // two values at least
        m_minimaleLeistungUser->SetLabel(_T("1380"));
        m_maximaleLeistungUser->SetLabel(wxString::Format("%i", maximum));
        sliderValue = std::min(m_maxLeistung_Slider->GetValue(), maximum);
    }
    m_SliederValue->SetLabel(wxString::Format("%i", sliderValue) + "W");
    // The control caps its release by the slider as the window shows it.
    if (sliderValue != s.SliderValue && allApplied)
        Tell([sliderValue] { SliderValue = sliderValue; });
    speicherMinimumValue->SetLabel(wxString::Format("%i", SliderSpeicherMinimum->GetValue()));

    if (WallboxV.entsperrt)
        m_autosetup->SetBitmap(Auto_ladend_bmp);
    else if (WallboxV.AutoVerbunden)
        m_autosetup->SetBitmap(Auto_online_bmp);
    else
        m_autosetup->SetBitmap(Auto_offline_bmp);
    // The mode picture follows the control only once it has applied every choice made here: a
    // run under way when the timer was set still says "no timer" and would take its picture.
    if (allApplied && !Session.TimerStarted)
        m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);

    StatusBar->SetStatusText(LocalTime(s.zeit, "%H:%M:%S %d-%m-%Y"), 7);
    const wxString station = StationFieldText(s);
    if (!station.empty()) StatusBar->SetStatusText(station, 4);
}

void OrventoFrame::ShowTimers(const Snapshot& s) {
    const SessionAnlage& Session = s.Session;
    const cRegelung& Regelung = s.Regelung;
    if (Session.NetzTimerBezug > 0) {
        const int minutes = TruncInt(Regelung.timerBezug);
        mCountdown->SetForegroundColour(wxColour(255, 0, 0));
        mCountdown->SetLabel(wxString::Format("%i", minutes * 60 - Session.NetzTimerBezug));
        mCountdown->Show();
    } else {
        mCountdown->Hide();
    }
    if (Session.TimerStarted) {
        mTimerTarget->SetLabel(Session.TimerTarget.IsValid()
                                   ? Session.TimerTarget.Format("%d.%m.%Y %H:%M")
                                   : wxString());
        mTimerTitel->Show();
        mTimerTarget->Show();
    } else {
        mTimerTitel->Hide();
        mTimerTarget->Hide();
    }
}
