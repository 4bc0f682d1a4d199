// The measurement cycle, run every 2000 ms by the main window's timer: read the plant, run the
// control, refresh the window and collect the energy record.
#include "Clock.h"
#include "Globals.h"
#include "NET.h"
#include "NumberText.h"
#include "OrventoFrame.h"
#include "WarningBox.h"
#include <algorithm>
#include <ctime>
#include <wx/intl.h>

namespace {
// Texts of the device status codes, indexed by the negated status. "abwesend" (-11): the device
// has stopped answering and is tried only every few cycles (DeviceWatch).
wxString Statustext(int32_t status) {
    static const char* const texts[49] = {
        "online", "Socket?", "Ip??",  "connect?", "bind?",    "send?",    "0 recv",
        "short",  "timeout", "unbekannt", "NV",   "abwesend", "",         "",
        "",       "",        "",      "",         "timeout1", "",         "",
        "",       "",        "",      "",         "",         "",         "",
        "timeout2", "",      "",      "",         "",         "",         "",
        "",       "",        "",      "timeout3", "",         "",         "",
        "",       "",        "",      "",         "",         "",         "timeout4"};
    // Codes outside the table (the charge controller's positive codes) show as the number, so
    // the user still sees what went wrong.
    if (status > 0 || status < -48) return wxString::Format("%i", status);
    return wxGetTranslation(texts[-status]);
}

// Two roles are the same device when type and address are equal.
struct DevicePair {
    wxString type, ip;
    bool operator==(const DevicePair& o) const { return type == o.type && ip == o.ip; }
};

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

// Reads every configured role once; the station's read result, 0 when it was not read.
int32_t ReadPlant() {
    const OrventoFrame::CONFIG& c = OrventoFrame::config;
    const DevicePair solar{c.S_Solarzaehler, c.S_SolarzaehlerIp};
    const DevicePair haus{c.S_Hauszaehler, c.S_HauszaehlerIp};
    const DevicePair wr{c.S_Wechselrichter, c.S_WechselrichterIp};
    const DevicePair netz{c.S_Netzzaehler, c.S_NetzzaehlerIp};
    const DevicePair wallbox{c.S_Wallbox, c.S_WallboxIp};
    NET net;
    int32_t r = net.ReadSolar(solar.type, solar.ip);
    if (r != 0) Solar.Status = r;
    if (!(haus == solar)) {
        r = net.ReadHaus(haus.type, haus.ip);
        if (r != 0) Haus.Status = r;
    }
    if (!(wr == solar) && !(wr == haus)) {
        r = net.ReadSpeicher(wr.type, wr.ip);
        if (r != 0) Speicher.Status = r;
    }
    if (!(netz == solar) && !(netz == haus) && !(netz == wr)) {
        r = net.ReadNetz(netz.type, netz.ip);
        if (r != 0) Netz.Status = r;
    }
    if (!(wallbox == solar) && !(wallbox == haus) && !(wallbox == wr) && !(wallbox == netz)) {
        r = net.ReadWallbox(wallbox.type, wallbox.ip);
        if (r != 0) WallboxV.Status = r;
        return r;
    }
    return 0;
}

// Cycles in a row (30 s) after which a failing station shows its status in the status bar;
// shorter outages keep the plug texts, as a station that answers late is no failure.
constexpr int32_t kStationFailedCycles = 15;

// Adds this cycle's sample; every 30th sample yields one energy record (one per minute).
void CollectEnergy() {
    const double released = WallboxV.Maxcurrent * Session.Summenspannung / 1000;
    SolarLeistungLog += Solar.Leistung;
    NetzLeistungLog += Netz.Leistung;
    SpeicherLeistungLog += Speicher.Leistung;
    HausLeistungLog += Haus.Leistung;
    WallboxVactLeistungLog += WallboxV.actLeistung;
    WallboxVMaxcurrentLog += released;
    if (logcount++ != 29) return;
    auto mean = [](double sum) { return wxString::Format("%i", TruncInt(sum) / 30); };
    clogg.LogEntryEnergy("Solar: " + mean(SolarLeistungLog) + " Netz: " + mean(NetzLeistungLog) +
                         " Batterie: " + mean(SpeicherLeistungLog) + " Haus: " +
                         mean(HausLeistungLog) + " Wallbox_P: " + mean(WallboxVactLeistungLog) +
                         " Wallbox_Rel: " + IntText(WallboxVMaxcurrentLog / 30));
    SolarLeistungLog = NetzLeistungLog = SpeicherLeistungLog = HausLeistungLog = 0;
    WallboxVactLeistungLog = WallboxVMaxcurrentLog = 0;
    logcount = 0;
}
}  // namespace

void OrventoFrame::OnTimer(wxTimerEvent&) {
    // Should anything inside a cycle let the toolkit deliver the next tick, that tick must not
    // run the control a second time inside the first.
    if (cycleRunning) return;
    cycleRunning = true;
    RegelCounter += 1;
    Solar.Status = Haus.Status = Speicher.Status = Netz.Status = WR.Status = -9;
    CountStationFailure(ReadPlant());
    // The house is shown without the car, but only from a fresh reading: a failed read leaves
    // the old value, which already had the car taken off.
    if (Haus.Status == 0) Haus.Leistung -= WallboxV.actLeistung;
    ShowPlantStatus();
    const bool timerWasOn = Session.TimerStarted;
    Regelung.regeln();
    // A timer that ended in this run left the control in its own mode; the window's mode and
    // its picture follow, so that the next click on the mode button toggles from there.
    if (timerWasOn && !Session.TimerStarted) nurSonne = Regelung.nurSonne;
    ShowPowerAndSession();
    ShowControlsAndPictures();
    CollectEnergy();
    ShowTimers();
    cycleRunning = false;
    ShowControlWarning();
}

void OrventoFrame::CountStationFailure(int32_t r) {
    if (r == 0) {
        stationFailedCycles = 0;
        return;
    }
    stationFailure = r;
    if (stationFailedCycles < kStationFailedCycles) ++stationFailedCycles;
}

void OrventoFrame::ShowControlWarning() {
    const wxString text = Regelung.HinweisAbholen();
    if (!text.empty()) WarningBox::Open(this, text);
}

void OrventoFrame::ShowPlantStatus() {
    StatusBar->SetStatusText(ValueOrStatus(_("Solar: "), Solar.Leistung, Solar.Status), 0);
    StatusBar->SetStatusText(ValueOrStatus(_("Haus: "), Haus.Leistung, Haus.Status), 1);
    StatusBar->SetStatusText(_("WR: ") + Statustext(Speicher.Status), 2);
    StatusBar->SetStatusText(ValueOrStatus(_("Netz: "), Netz.Leistung, Netz.Status), 3);
    StatusBar->SetStatusText(
        ValueOrStatus(_("Speicher: "), Speicher.Leistung, Speicher.Status), 5);
    if (Speicher.Status == 0)
        StatusBar->SetStatusText(wxString::Format("%i", Solar.BatterySOC) + "%", 6);
}

void OrventoFrame::ShowPowerAndSession() {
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
    if (Session.status == 1) Session.geladeneW = 0;
    ShowChargeLevel();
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

void OrventoFrame::ShowChargeLevel() {
    // Without a capacity (no vehicle chosen) the charged share is unknown: the level shows "?"
    // instead of dividing by zero.
    if (Auto.Daten.Kapazitaet <= 0) {
        Auto.Zuladung = 0;
        m_LadestandAuto->SetLabel(_T("?"));
        return;
    }
    Auto.Zuladung = TruncInt(100 / (Auto.Daten.Kapazitaet * 1000) * Session.geladeneW);
    const int64_t level = int64_t(Auto.Zuladung) + Session.Vorladung;
    if (level > 100) return;
    m_LadestandAuto->SetLabel(level > 0 ? wxString::Format("%i", int(level)) : wxString("?"));
}

void OrventoFrame::ShowControlsAndPictures() {
    const int maximum = TruncInt(WallboxV.MaxcurrentHW * 690 / 1000);
    // A limit below 6 A on one phase is no limit (a station that has not answered yet, the
    // charge controller while unplugged): the slider keeps its range and the user's value
    // until the next real limit.
    SliderValue = m_maxLeistung_Slider->GetValue();
    if (maximum >= 1380) {
        m_maxLeistung_Slider->SetRange(1380, std::max(maximum, 1381));  // two values at least
        m_minimaleLeistungUser->SetLabel(_T("1380"));
        m_maximaleLeistungUser->SetLabel(wxString::Format("%i", maximum));
        SliderValue = std::min(m_maxLeistung_Slider->GetValue(), maximum);
    }
    m_SliederValue->SetLabel(wxString::Format("%i", SliderValue) + "W");
    speicherMinimumValue->SetLabel(wxString::Format("%i", SliderSpeicherMinimum->GetValue()));

    if (WallboxV.entsperrt)
        m_autosetup->SetBitmap(Auto_ladend_bmp);
    else if (WallboxV.AutoVerbunden)
        m_autosetup->SetBitmap(Auto_online_bmp);
    else
        m_autosetup->SetBitmap(Auto_offline_bmp);
    if (!Session.TimerStarted) m_Modus->SetBitmap(nurSonne ? Sonne_bmp : Netz_bmp);

    StatusBar->SetStatusText(LocalTime(Clock::Now(), "%H:%M:%S %d-%m-%Y"), 7);
    if (stationFailedCycles >= kStationFailedCycles)
        StatusBar->SetStatusText(_("WB: ") + Statustext(stationFailure), 4);
    else if (WallboxV.Status == 0 && WallboxV.plug >= 7)
        StatusBar->SetStatusText(_("WB: ") + IntText(WallboxV.actLeistung), 4);
    else if (WallboxV.plug <= 4)
        StatusBar->SetStatusText(_("k. Fahrzeug"), 4);
    else if (WallboxV.plug == 5 || WallboxV.plug == 6)
        StatusBar->SetStatusText(_("Verriegelung?"), 4);
}

void OrventoFrame::ShowTimers() {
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
