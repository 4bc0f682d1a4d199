// Charge control: parameters, the last result and the control run.
#pragma once
#include <climits>
#include <cstdint>
#include "SessionFortsetzung.h"
#include "SessionTeil.h"
#include "cAuto.h"
#include <wx/string.h>

// Decides once per measurement cycle which current the station may release, and keeps the
// session accounting (start, end, energy, grid share, eco balance).
class cRegelung {
public:
    bool nurSonne = false;         // true = surplus only, false = direct at the user's limit
    double initBilanz = 3400;      // W of feed-in that enables a disabled station
    double Ladebilanz = 100;       // W kept back from the surplus
    double maxBezug = 200;         // W of grid draw tolerated for grid assistance
    double maxLadeStrom = 32000;   // mA
    double avlLeistung = 0;        // W, result of the last run
    double timerBezug = 30;        // minutes per stretch of grid assistance
    double failsafeTimeout = 600;  // s; 0 = no failsafe
    double failsafeStrom = 6000;   // mA
    bool speicherFirst = true;
    bool speicher2Car = false;
    int32_t speicherMinimum = 100;  // percent
    // Result of this cycle's read that should have produced the grid and the battery reading
    // (0 read whole, -10 no device for the role); the measurement cycle sets them.
    int32_t netzLesung = 0;
    int32_t speicherLesung = 0;
    int32_t stationLesung = 0;  // likewise for the station: 0 when it answered this cycle
    double maxSpeicherEntladung = 0;  // W
    // A charging current limit set from afar, mA (0: none), and the slider's value (W) when it
    // was set. Kept as a current, so a change of the phases in use leaves it as it was; moving
    // the slider away from that value hands the limit back to the slider.
    int32_t fernStrom = 0;
    int32_t fernSlider = 0;

    // The user's limit in mA at the voltage sum: the current set from afar while the slider
    // stands where it was then, otherwise the slider's power.
    int32_t Grenzstrom(int32_t slider, int32_t volt) const;

    // One control run; 0 normally, -1 on emergency power, -10 when a surplus release failed.
    int32_t regeln();

    // The station's power as the control counts it, from this cycle's readings (the rule is
    // written at its definition). For a station without a meter it also replaces the estimate
    // in WallboxV.actLeistung, so the house, the session energy and the window count only
    // what the readings confirm. The measurement cycle calls it after its reads; regeln()
    // calls it itself when the cycle has not. Once per run.
    void StationsleistungZaehlen();

    // The run at program exit: closes and logs an open session, also one open during emergency
    // power. It sends nothing: the window's shut-down has already had the station's last word.
    // Runs at most once per process.
    void LetzterLauf();

    // A warning for the user that the last run left (empty when none), handed over once. The
    // window shows it after its cycle, so no box ever holds up the control.
    wxString HinweisAbholen();

    // Percent of the vehicle's capacity that geladeneW (Wh) make; 0 without a capacity.
    static int32_t Zuladung(const cAuto& fahrzeug, double geladeneW);

    // Duration text such as "1T:1H:1M:01" for a number of seconds.
    static wxString Dauertext(int32_t sekunden);

private:
    int32_t Lauf();
    void MesswerteZaehlen(int64_t jetztMs);
    void Phasenspannung();
    int32_t Speicheranteil() const;
    int32_t Verbunden(int32_t now);
    int32_t NichtVerbunden(int32_t now);
    void SessionStart(int32_t now);
    void SessionBeenden(int32_t now, bool programmende = false);
    void SessionFortsetzen();
    void Buchen(const SessionAnlage& s);
    void Ladetimer(int32_t now);
    int32_t NurSonneFreigabe();
    void DirektFreigabe();
    void UeberschussUnbekannt();
    void Freigeben(int32_t ziel);
    void Energiebilanz();
    static wxString Zusammenfassung(const SessionTeil& teil);
    int64_t Schritt();
    void NetzBezugZaehlen();
    void NetzBezugZuruecksetzen();
    void KeinBezugAbwarten();
    static int32_t Dauer(int64_t vonMs, int64_t bisMs);
    void MangelBeginnt();
    bool MangelHalten() const;
    bool FreigabeErlaubt() const;
    void Sperren();
    void AenderungBestaetigen(double angebot, double gemessen, double bilanz, bool frisch);
    bool AnstiegWarten(int32_t ziel) const;

    bool letzterLaufErledigt = false;
    SessionFortsetzung fortsetzung;  // the open session kept across a restart
    int64_t letzteFrischeMs = INT64_MIN;  // monotonic ms of the last fresh grid and battery reading
    int64_t bezugRestMs = 0;     // ms of grid assistance not yet counted as a whole second
    int64_t keinBezugRestMs = 0;  // likewise for the start wait
    bool ueberschussUnbekannt = false;  // fehlzyklen reached kFehlzyklenBisUnbekannt
    bool wegenFehlzyklenGesperrt = false;  // the station was disabled for the unknown surplus
    bool sperreFehlgeschlagen = false;     // that "disable" did not reach the station
    int64_t mangelSeitMs = INT64_MIN;      // monotonic ms since the surplus has lacked
    int64_t letzteSperreMs = INT64_MIN;    // monotonic ms of the control's last disable
    bool warNurSonne = true;               // the mode of the last run with a car
    bool modusGewechselt = false;          // this run is the first in solar only
    wxString hinweis;

    // What the control counts of the station's power (W), and what it needs to judge it: the
    // station's offer (released current times the live phases' voltage) and the house's whole
    // consumption (sun, grid, battery) of the last fresh reading.
    bool gezaehlt = false;              // StationsleistungZaehlen ran in this run
    double gezaehlteLeistung = 0;       // W
    double angebotVorher = 0;           // mA, the offer at the last run
    double gemessenVorher = 0;          // W, the station's power at the last run
    double bilanzVorher = 0;            // W, the house's consumption at the last fresh reading
    bool bilanzVorherGueltig = false;
    bool bilanzVorherMitSolar = false;  // the sun was in it
    // A change of the offer that the readings have not yet shown whole.
    struct Aenderung {
        bool offen = false;
        double basis = 0;   // W counted before the change
        double bilanz = 0;  // W of the house's consumption before the change
        bool mitSolar = false;
        int64_t seitMs = 0;
    } aenderung;
    int32_t letzteFreigabe = 0;  // mA of the last release the station took
};
