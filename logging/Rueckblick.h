// The review window (Module -> Rückblick): the working folder's recording replayed with the
// settings as they are and with up to three variants the user edits in place, by the command
// orvento-replay run as a child process, with a progress bar, the table and a chart per month.
#pragma once
#include "RueckblickDaten.h"
#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>
#include <wx/frame.h>

class wxButton;
class wxGauge;
class wxGrid;
class wxListCtrl;
class wxPanel;
class wxStaticText;

// The replay runs in a child process (the control's state is the control thread's own and must
// not be touched here), started and read by a worker thread; the window only shows what the
// worker hands over. At most one window, 800 x 480.
class Rueckblick : public wxFrame {
public:
    explicit Rueckblick(wxWindow* parent);
    ~Rueckblick() override;

    // Fills the variants from the configuration as the user entered it.
    void OnInit();
    // Starts a replay of the working folder (the "Berechnen" button); nothing while one runs.
    void Berechnen();
    bool Laeuft() const { return laeuft; }

    // The arguments for the command, from the variants as edited.
    std::vector<std::string> Argumente() const;

    static bool offen;
    // The command; empty: "orvento-replay" beside the program, else on the search path.
    static std::string programm;

    wxGrid* m_varianten = nullptr;
    wxButton* m_berechnen = nullptr;
    wxGauge* m_fortschritt = nullptr;
    wxStaticText* m_meldung = nullptr;
    wxPanel* m_chart = nullptr;
    wxListCtrl* m_tabelle = nullptr;
    std::vector<RueckblickZeile> monate;  // the last answer, a row per variant and month

private:
    void Fortschritt(int prozent);
    void Fertig(int code, const std::string& aus, const std::string& fehler);
    void Tabelle();
    void OnPaintChart(wxPaintEvent& event);
    void Arbeiten(std::vector<std::string> argumente);

    std::thread worker;
    std::atomic<pid_t> kind{-1};
    std::atomic<bool> abbrechen{false};
    bool laeuft = false;
};
