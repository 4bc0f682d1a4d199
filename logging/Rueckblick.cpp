// The review window: variants in place, the replay as a child process, table and chart.
#include "Rueckblick.h"
#include "OrventoFrame.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

// The environment handed unchanged to the child by posix_spawnp.
extern char** environ;

// The destructor resets it to false.
bool Rueckblick::offen = false;
// Befehl returns this when it is not empty; otherwise it tries orvento-replay beside the
// executable, then the search path.
std::string Rueckblick::programm;

namespace {
// A replay of a long recording takes seconds per variant; one that runs this long is stuck.
constexpr int kLaengsterLaufMs = 10 * 60 * 1000;

// The rows of the variants' grid: label, key of the command, is a yes/no option.
struct Parameter {
    const char* titel;
    const char* schluessel;
    bool jaNein;
};
// The grid's rows 1 to 7 in this order, with row 0 for the name; OnInit's werte rows and
// Argumente's row index r + 1 both rely on this order.
const Parameter kParameter[] = {
    {"Startüberschuss [W]", "Startüberschuss", false},
    {"Netz bei Ladung [W]", "Netz_bei_Ladung", false},
    {"Netzhilfe [min]", "TimerBezugLaden", false},
    {"Speicher → Auto [W]", "max_Speicher_Entladung", false},
    {"Speicher zuerst", "Speicher_zuerst", true},
    {"Auto aus Speicher", "Fahrzeug_aus_Speicher", true},
    {"Speicher-Minimum [%]", "Speicher_Minimum", false},
};
// The grid's columns and the count of rows in OnInit's werte table.
constexpr int kVarianten = 3;

// Colours of the bars and the table's names: as set, the variants, as recorded.
const wxColour kFarben[] = {wxColour(40, 90, 200), wxColour(230, 140, 20), wxColour(40, 160, 70),
                            wxColour(170, 50, 170), wxColour(120, 120, 120)};

wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }
std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer b = text.utf8_str();
    return std::string(b.data(), b.length());
}

// What the command's variant syntax cannot carry: ":" ends a name, "," a value.
std::string Ohne(std::string text, const char* zeichen) {
    // Removes every character listed in zeichen; for example Ohne("A:b,c", ":,") gives "Abc".
    text.erase(std::remove_if(text.begin(), text.end(),
                              [&](char c) { return std::strchr(zeichen, c) != nullptr; }),
               text.end());
    return text;
}

// posix_spawnp searches the path for the bare name only when neither of the first two choices
// applies; the neighbour counts only if this process may execute it.
std::string Befehl() {
    if (!Rueckblick::programm.empty()) return Rueckblick::programm;
    const wxString neben = wxPathOnly(wxStandardPaths::Get().GetExecutablePath()) + "/orvento-replay";
    if (access(neben.fn_str(), X_OK) == 0) return Utf8(neben);
    return "orvento-replay";
}

// For example Zahl(12.345, 1) gives "12.3".
wxString Zahl(double wert, int stellen) { return wxString::Format("%.*f", stellen, wert); }
}  // namespace

Rueckblick::Rueckblick(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, _(L"Rückblick"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE) {
    SetClientSize(800, 480);
    wxPanel* panel = new wxPanel(this);
    m_varianten = new wxGrid(panel, wxID_ANY, wxPoint(8, 8), wxSize(500, 220));
    // One row per parameter plus the name row: 8 rows, 3 columns.
    m_varianten->CreateGrid(std::size(kParameter) + 1, kVarianten);
    m_varianten->SetRowLabelSize(176);
    m_varianten->SetLabelFont(m_varianten->GetDefaultCellFont());
    m_varianten->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_varianten->SetColLabelSize(22);
    m_varianten->SetDefaultRowSize(24, true);
    m_varianten->SetRowLabelValue(0, _("Name"));
    for (size_t r = 0; r < std::size(kParameter); ++r) {
        m_varianten->SetRowLabelValue(r + 1, wxString::FromUTF8(kParameter[r].titel));
        // The yes/no cells get the checkbox editor, whose cell text is "1" or empty; Argumente
        // turns anything but "1" into "0".
        if (!kParameter[r].jaNein) continue;
        for (int c = 0; c < kVarianten; ++c) {
            m_varianten->SetCellEditor(r + 1, c, new wxGridCellBoolEditor());
            m_varianten->SetCellRenderer(r + 1, c, new wxGridCellBoolRenderer());
            m_varianten->SetCellAlignment(r + 1, c, wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
    }
    for (int c = 0; c < kVarianten; ++c) {
        m_varianten->SetColLabelValue(c, wxString::Format(_("Variante %d"), c + 1));
        m_varianten->SetColSize(c, 104);
    }
    m_chart = new wxPanel(panel, wxID_ANY, wxPoint(516, 8), wxSize(276, 220));
    m_chart->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The paint-only background style lets OnPaintChart use wxAutoBufferedPaintDC without a
    // separate erase.
    m_chart->Bind(wxEVT_PAINT, &Rueckblick::OnPaintChart, this);
    m_berechnen = new wxButton(panel, wxID_ANY, _("Berechnen"), wxPoint(8, 234), wxSize(150, 30));
    m_berechnen->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Berechnen(); });
    // The range of 100 matches the 0 to 100 that FortschrittProzent lets through.
    m_fortschritt = new wxGauge(panel, wxID_ANY, 100, wxPoint(166, 240), wxSize(342, 18));
    m_meldung = new wxStaticText(panel, wxID_ANY, "", wxPoint(516, 234), wxSize(276, 30),
                                 wxST_NO_AUTORESIZE);
    m_tabelle = new wxListCtrl(panel, wxID_ANY, wxPoint(8, 270), wxSize(784, 202),
                               wxLC_REPORT | wxLC_SINGLE_SEL);
    // Energies in kWh; the headers are short so that all columns fit the width.
    const char* spalten[] = {"Variante",  "Auto kWh", "Sonne",  "Speicher", "Netz", "Solar %",
                             "Einspeis.", "Bezug",    "Freig.", "Sperr.",   "zu wenig"};
    // One width per entry of spalten; the loop indexes both with the same i, so both arrays must
    // keep the same length.
    const int breiten[] = {150, 74, 64, 70, 60, 64, 70, 60, 54, 54, 62};
    m_tabelle->SetFont(m_tabelle->GetFont().Smaller());
    for (size_t i = 0; i < std::size(spalten); ++i)
        m_tabelle->AppendColumn(wxString::FromUTF8(spalten[i]),
                                i == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT, breiten[i]);
    // Destroying runs the destructor, which stops the worker and kills a running child.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

// Order matters: abbrechen stops the worker's loop and keeps it from posting Fertig, the kill ends
// the child so its pipes close, then the join waits for the worker.
Rueckblick::~Rueckblick() {
    abbrechen = true;
    // A snapshot, because the worker resets kind to -1 once it has reaped the child.
    const pid_t pid = kind;
    if (pid > 0) kill(pid, SIGKILL);
    if (worker.joinable()) worker.join();
    offen = false;
}

void Rueckblick::OnInit() {
    const OrventoFrame::CONFIG& c = OrventoFrame::config;
    // For example S_initBilanz "4000" gives 2500, while "2500" gives 1000 and is raised to 1400,
    // as is text that atof reads as 0.
    const double start = std::max(1400.0, std::atof(Utf8(c.S_initBilanz).c_str()) - 1500);
    // Three starting points worth a look; the user edits them in place.
    const wxString werte[kVarianten][std::size(kParameter) + 1] = {
        {_("Start früher"), wxString::Format("%.0f", start), c.S_Ladebilanz, c.S_timerBezug,
         c.S_maxSpeicherEntladung, "1", "", "100"},
        {_("Auto aus Speicher"), c.S_initBilanz, c.S_Ladebilanz, c.S_timerBezug, "2000", "", "1",
         "50"},
        {_("Ohne Netzhilfe"), c.S_initBilanz, c.S_Ladebilanz, "0", c.S_maxSpeicherEntladung, "1",
         "", "100"},
    };
    for (int v = 0; v < kVarianten; ++v)
        for (size_t r = 0; r <= std::size(kParameter); ++r)
            m_varianten->SetCellValue(r, v, werte[v][r]);
}

// Fixed flags first, then one "--variante" pair per named column; a column named "Test" with only
// Startüberschuss 2000 and Speicher zuerst ticked gives "Test:
// Startüberschuss=2000,Speicher_zuerst=1,Fahrzeug_aus_Speicher=0".
std::vector<std::string> Rueckblick::Argumente() const {
    std::vector<std::string> a{"--ordner", ".", "--csv", "--monat", "--fortschritt"};
    for (int v = 0; v < kVarianten; ++v) {
        // Surrounding blanks are stripped and the separators ":" and "," removed.
        const std::string name = Ohne(Utf8(m_varianten->GetCellValue(0, v).Strip(wxString::both)), ":,");
        if (name.empty()) continue;  // a column without a name is left out
        std::string text = name + ":";
        const char* trenner = " ";
        for (size_t r = 0; r < std::size(kParameter); ++r) {
            // Only commas are removed from a value; blanks inside it are passed on.
            std::string wert = Ohne(Utf8(m_varianten->GetCellValue(r + 1, v)), ",");
            // A yes/no parameter is always sent; a blank number cell is left out so that the
            // configured value applies.
            if (kParameter[r].jaNein) wert = wert == "1" ? "1" : "0";
            else if (wert.find_first_not_of(" ") == std::string::npos) continue;  // as set
            text += trenner + std::string(kParameter[r].schluessel) + "=" + wert;
            trenner = ",";
        }
        a.push_back("--variante");
        a.push_back(text);
    }
    return a;
}

void Rueckblick::Berechnen() {
    if (laeuft) return;
    // Commits a cell still being edited, so Argumente reads what the user typed.
    m_varianten->SaveEditControlValue();
    // The previous worker has posted Fertig but may still be returning; a joinable std::thread
    // must not be assigned over.
    if (worker.joinable()) worker.join();
    laeuft = true;
    m_berechnen->Disable();
    m_fortschritt->SetValue(0);
    m_meldung->SetForegroundColour(*wxBLACK);
    m_meldung->SetLabel(_("läuft ..."));
    // Argumente runs here on the GUI thread; the worker only gets the finished strings.
    worker = std::thread(&Rueckblick::Arbeiten, this, Argumente());
}

// Worker thread: runs the command, reads its answer and its progress, hands both to the window.
void Rueckblick::Arbeiten(std::vector<std::string> argumente) {
    // The answer (standard output) and the progress and messages (standard error) come through
    // separate pipes; O_CLOEXEC keeps the originals out of the child, which gets only the dup2
    // copies on 1 and 2.
    int aus[2], fehler[2];
    // Fertig then shows "pipe" as the message.
    if (pipe2(aus, O_CLOEXEC) != 0) return CallAfter([this] { Fertig(-1, "", "pipe"); });
    if (pipe2(fehler, O_CLOEXEC) != 0) {
        close(aus[0]), close(aus[1]);
        return CallAfter([this] { Fertig(-1, "", "pipe"); });
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aus[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fehler[1], STDERR_FILENO);
    const std::string befehl = Befehl();
    // argv points into befehl and argumente, which live until the end of this function.
    std::vector<char*> argv{const_cast<char*>(befehl.c_str())};
    for (std::string& s : argumente) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, befehl.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only once the parent's write ends are closed does read return 0 when the child exits.
    close(aus[1]);
    close(fehler[1]);
    if (r != 0) {
        close(aus[0]), close(fehler[0]);
        const std::string text = "orvento-replay nicht gefunden (" + befehl + ")";
        return CallAfter([this, text] { Fertig(-1, "", text); });
    }
    // Published for the destructor's kill.
    kind = pid;
    std::string antwort, meldungen, zeile;
    // A closed pipe's fd is set to -1, which poll skips.
    pollfd fds[2] = {{aus[0], POLLIN, 0}, {fehler[0], POLLIN, 0}};
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLaengsterLaufMs);
    int offeneRohre = 2;
    // Ends when both pipes have reached end of file, when the window closes or at the deadline.
    while (offeneRohre > 0 && !abbrechen && std::chrono::steady_clock::now() < ende) {
        // The 200 ms timeout rechecks abbrechen and the deadline while the child is silent; EINTR
        // just loops again.
        if (poll(fds, 2, 200) < 0 && errno != EINTR) break;
        char puffer[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a pipe closed by the child reports it, and the read then returns
            // 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = read(fds[i].fd, puffer, sizeof puffer);
            // End of file and read errors both retire the pipe.
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --offeneRohre;
                continue;
            }
            // The answer is gathered whole and parsed only in Fertig.
            if (i == 0) {
                antwort.append(puffer, n);
                continue;
            }
            // Standard error is cut into lines; a partial line waits in zeile for the next read.
            for (ssize_t k = 0; k < n; ++k) {
                if (puffer[k] != '\n') {
                    zeile += puffer[k];
                    continue;
                }
                const int prozent = FortschrittProzent(zeile);
                // The gauge belongs to the GUI thread, so the percent is posted there.
                if (prozent >= 0) CallAfter([this, prozent] { Fortschritt(prozent); });
                else meldungen += zeile + "\n";
                zeile.clear();
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    // Pipes still open mean the loop stopped early; the kill keeps waitpid from blocking.
    if (offeneRohre > 0) kill(pid, SIGKILL);  // stuck or the window closed
    int status = 0;
    waitpid(pid, &status, 0);
    kind = -1;
    // -1 for a run cut short or ended by a signal, otherwise the exit status, for example 2 for
    // exit(2).
    const int code = offeneRohre > 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // After abbrechen the window is being destroyed, so nothing is posted.
    if (!abbrechen)
        CallAfter([this, code, antwort, meldungen] { Fertig(code, antwort, meldungen); });
}

void Rueckblick::Fortschritt(int prozent) { m_fortschritt->SetValue(prozent); }

// Runs on the GUI thread; on failure the previous table and chart stay as they are.
void Rueckblick::Fertig(int code, const std::string& aus, const std::string& fehler) {
    laeuft = false;
    m_berechnen->Enable();
    std::vector<RueckblickZeile> zeilen;
    if (code != 0 || !LeseRueckblick(aus, zeilen)) {
        // The command's own message says what is wrong (a missing "Energy.log", ...).
        std::string letzte = fehler;
        while (!letzte.empty() && letzte.back() == '\n') letzte.pop_back();
        // Keeps the last line of the messages: "a\nb\n\n" becomes "a\nb", and the text after the
        // last "\n" is "b".
        letzte = letzte.substr(letzte.rfind('\n') == std::string::npos ? 0 : letzte.rfind('\n') + 1);
        m_meldung->SetForegroundColour(*wxRED);
        m_meldung->SetLabel(Text(letzte.empty() ? "Rückblick fehlgeschlagen" : letzte));
        return;
    }
    m_fortschritt->SetValue(100);
    m_meldung->SetLabel("");
    // Replaced only after a successful parse.
    monate = zeilen;
    Tabelle();
    m_chart->Refresh();
}

// One row per variant from Summen, in the order of first appearance; row i gets kFarben[i], and
// the fifth row and later all get the last colour.
void Rueckblick::Tabelle() {
    m_tabelle->DeleteAllItems();
    const std::vector<RueckblickZeile> summen = Summen(monate);
    for (size_t i = 0; i < summen.size(); ++i) {
        const RueckblickZeile& s = summen[i];
        const long n = m_tabelle->InsertItem(i, Text(s.variante));
        // The share comes from the summed energies: months with 5 of 10 and 30 of 30 kWh give
        // 35/40 = 87.5 %, not the mean of the monthly shares.
        const wxString werte[] = {Zahl(s.autoKWh, 1), Zahl(s.sonneKWh, 1), Zahl(s.speicherKWh, 1),
                                  Zahl(s.netzKWh, 1), Zahl(s.Solaranteil(), 1),
                                  Zahl(s.einspeisungKWh, 1), Zahl(s.bezugKWh, 1),
                                  wxString::Format("%d", s.freigaben),
                                  wxString::Format("%d", s.sperrungen),
                                  wxString::Format("%d", s.zuWenig)};
        // Column 0 holds the name from InsertItem; values fill columns 1 to 10 in spalten order.
        for (size_t k = 0; k < std::size(werte); ++k) m_tabelle->SetItem(n, k + 1, werte[k]);
        m_tabelle->SetItemTextColour(n, kFarben[std::min(i, std::size(kFarben) - 1)]);
    }
}

// Two bar charts over the months: the solar share above, the grid energy below; one bar per
// variant in the table's colours.
void Rueckblick::OnPaintChart(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_chart);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxSize size = m_chart->GetClientSize();
    // Both lists are in order of first appearance; "YYYY-MM" months sort chronologically as
    // strings.
    std::vector<std::string> varianten, monatsliste;
    double maxBezug = 0;
    for (const RueckblickZeile& z : monate) {
        if (std::find(varianten.begin(), varianten.end(), z.variante) == varianten.end())
            varianten.push_back(z.variante);
        if (std::find(monatsliste.begin(), monatsliste.end(), z.monat) == monatsliste.end())
            monatsliste.push_back(z.monat);
        maxBezug = std::max(maxBezug, z.bezugKWh);
    }
    std::sort(monatsliste.begin(), monatsliste.end());
    dc.SetFont(wxFont(7, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    // Height of each band: for a 220 px panel, (220 - 36) / 2 = 92, with baselines at 106 and 214.
    const int hoehe = (size.y - 36) / 2;
    dc.DrawText(_("Solaranteil [%]"), 2, 0);
    dc.DrawText(wxString::Format(_("Netzbezug [kWh], max. %.0f"), maxBezug), 2, hoehe + 16);
    // Without data only the titles are drawn.
    if (monatsliste.empty() || varianten.empty()) return;
    // For 276 px, 12 months and 4 variants: each group is 272 / 12 ≈ 22.7 px, each bar (22.7 - 2)
    // / 4 ≈ 5.2 px.
    const double gruppe = double(size.x - 4) / monatsliste.size();
    const double balken = std::max(1.0, (gruppe - 2) / varianten.size());
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const RueckblickZeile& z : monate) {
        // Positions come from searching the lists, so the rows may come in any order.
        const size_t m = std::find(monatsliste.begin(), monatsliste.end(), z.monat) - monatsliste.begin();
        const size_t v = std::find(varianten.begin(), varianten.end(), z.variante) - varianten.begin();
        const int x = int(2 + m * gruppe + v * balken);
        dc.SetBrush(wxBrush(kFarben[std::min(v, std::size(kFarben) - 1)]));
        // Clamped so a bar stays inside its band.
        const int h1 = int(hoehe * std::clamp(z.Solaranteil(), 0.0, 100.0) / 100);
        dc.DrawRectangle(x, 14 + hoehe - h1, std::max(1, int(balken)), h1);
        // All months at 0 kWh draw no lower bars instead of dividing by zero.
        const int h2 = maxBezug > 0 ? int(hoehe * z.bezugKWh / maxBezug) : 0;
        dc.DrawRectangle(x, 30 + 2 * hoehe - h2, std::max(1, int(balken)), h2);
    }
    dc.SetPen(*wxLIGHT_GREY_PEN);
    dc.DrawLine(0, 14 + hoehe, size.x, 14 + hoehe);
    dc.DrawLine(0, 30 + 2 * hoehe, size.x, 30 + 2 * hoehe);
    dc.SetTextForeground(*wxBLACK);
    // Only the first month and, right-aligned, the last are labelled.
    dc.DrawText(Text(monatsliste.front()), 2, size.y - 10);
    if (monatsliste.size() > 1)
        dc.DrawText(Text(monatsliste.back()), size.x - dc.GetTextExtent(Text(monatsliste.back())).x - 2,
                    size.y - 10);
}
