// The review window: it runs the replay command on the working folder without holding up the
// window, fills the table and the chart, explains a failure, and fits 800 x 480.
#include "OrventoFrame.h"
#include "Probejahr.h"
#include "Rueckblick.h"
#include "TestSupport.h"
#include <chrono>
#include <cstdlib>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

namespace {
// Each test gets a fresh review window in the scratch folder, built, initialised and shown, with
// the same settings every time.
class RueckblickTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // With a fixed time zone, the local month that the replay gives the recorded week is the
        // same on every machine.
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        // This is a static member, so it is reset in each setup; the failure test's change to a
        // missing path therefore stays within that test.
        Rueckblick::programm = ORVENTO_REPLAY;
        // The defaults are replaced by four values that the variants inherit. They reappear in the
        // expected arguments below: Startüberschuss=3000, Netz_bei_Ladung=100, TimerBezugLaden=30
        // and max_Speicher_Entladung=0.
        OrventoFrame::config = OrventoFrame::CONFIG();
        OrventoFrame::config.S_initBilanz = "3000";
        OrventoFrame::config.S_Ladebilanz = "100";
        OrventoFrame::config.S_timerBezug = "30";
        OrventoFrame::config.S_maxSpeicherEntladung = "0";
        fenster = new Rueckblick(nullptr);
        fenster->OnInit();
        fenster->Show();
        PumpEvents();
    }
    void TearDown() override {
        // The pointer is null when the test has already deleted the window itself.
        if (fenster) fenster->Destroy();
        PumpEvents();
        ScratchDirTest::TearDown();
    }
    // Processes events until the run has ended; false after 60 s.
    bool Abwarten() {
        // 3000 rounds of 20 ms make the 60 s bound; the loop stops as soon as the run has ended.
        for (int i = 0; i < 3000 && fenster->Laeuft(); ++i) PumpEvents(20);
        return !fenster->Laeuft();
    }
    wxString Zelle(long zeile, int spalte) const { return fenster->m_tabelle->GetItemText(zeile, spalte); }
    // A week of April, recorded car energy in Wh.
    double Woche() {
        // 7 × 1440 = 10080 minutes with 6 charging sessions. The returned car energy in Wh must
        // match the table's last row in kWh.
        Probejahr p;
        p.beginn = 1775000000;
        p.minuten = 7 * 1440;
        p.sitzungen = 6;
        return SchreibeProbejahr(dir, p);
    }
    Rueckblick* fenster = nullptr;
};

TEST_F(RueckblickTest, RunFillsTableAndChartWhileTheWindowStaysLive) {
    const double aufgezeichnetWh = Woche();
    // The run is started and the call returns at once; the button stays disabled until the run
    // ends.
    fenster->Berechnen();
    EXPECT_TRUE(fenster->Laeuft());
    EXPECT_FALSE(fenster->m_berechnen->IsEnabled());
    // The window answers while the replay runs: events are handled at once.
    const auto vorher = std::chrono::steady_clock::now();
    PumpEvents(10);
    // If the replay held up the event loop, this short pumping would take as long as the run.
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(1000));
    ASSERT_TRUE(Abwarten());
    EXPECT_EQ(fenster->m_meldung->GetLabel(), "");
    EXPECT_EQ(fenster->m_fortschritt->GetValue(), 100);
    // Four variant rows plus the recorded row.
    ASSERT_EQ(fenster->m_tabelle->GetItemCount(), 5);
    EXPECT_EQ(Zelle(0, 0), "Wie eingestellt");
    EXPECT_EQ(Zelle(1, 0), L"Start früher");
    EXPECT_EQ(Zelle(2, 0), "Auto aus Speicher");
    EXPECT_EQ(Zelle(3, 0), "Ohne Netzhilfe");
    EXPECT_EQ(Zelle(4, 0), "Aufgezeichnet");
    // The tolerance absorbs the rounding of the printed kWh value.
    EXPECT_NEAR(std::atof(Zelle(4, 1).utf8_str()), aufgezeichnetWh / 1000, 0.06);
    for (long z = 0; z < 4; ++z) EXPECT_GT(std::atof(Zelle(z, 1).utf8_str()), 1) << z;
    // A month per variant: the week lies in April.
    ASSERT_EQ(fenster->monate.size(), 5u);
    for (const RueckblickZeile& m : fenster->monate) EXPECT_EQ(m.monat, "2026-04");
    EXPECT_TRUE(fenster->m_berechnen->IsEnabled());
}

TEST_F(RueckblickTest, FailureShowsTheCommandsMessage) {
    fenster->Berechnen();  // an empty folder: no Config.cfg
    ASSERT_TRUE(Abwarten());
    // The command's message is shown verbatim, including the folder's absolute path.
    EXPECT_EQ(fenster->m_meldung->GetLabel(), "Config.cfg: fehlt (" + wxString::FromUTF8(dir.c_str()) + "/Config.cfg)");
    EXPECT_EQ(fenster->m_tabelle->GetItemCount(), 0);
    // Only the start of the message is compared; the rest is the command's own detail.
    Rueckblick::programm = dir + "/nowhere/orvento-replay";
    fenster->Berechnen();
    ASSERT_TRUE(Abwarten());
    EXPECT_TRUE(fenster->m_meldung->GetLabel().StartsWith("orvento-replay nicht gefunden"))
        << fenster->m_meldung->GetLabel();
}

// The variants as edited become the command's variants; a column without a name is left out,
// an empty value keeps the setting as it is.
TEST_F(RueckblickTest, EditedVariantsReachTheCommand) {
    wxGrid* g = fenster->m_varianten;
    // The name loses its colon and comma ("Mittag: 12,00" reaches the command as "Mittag 1200"),
    // and "2,500" becomes Startüberschuss=2500.
    g->SetCellValue(0, 0, "Mittag: 12,00");
    g->SetCellValue(1, 0, "2,500");
    g->SetCellValue(5, 0, "");
    g->SetCellValue(6, 0, "1");
    g->SetCellValue(2, 0, " ");
    g->SetCellValue(0, 2, " ");
    const std::vector<std::string> a = fenster->Argumente();
    const std::vector<std::string> erwartet{
        "--ordner", ".", "--csv", "--monat", "--fortschritt", "--variante",
        "Mittag 1200: Startüberschuss=2500,TimerBezugLaden=30,max_Speicher_Entladung=0,"
        "Speicher_zuerst=0,Fahrzeug_aus_Speicher=1,Speicher_Minimum=100",
        "--variante",
        "Auto aus Speicher: Startüberschuss=3000,Netz_bei_Ladung=100,TimerBezugLaden=30,"
        "max_Speicher_Entladung=2000,Speicher_zuerst=0,Fahrzeug_aus_Speicher=1,Speicher_Minimum=50"};
    // Comparing the whole vector fixes the order of both the arguments and the keys; only two
    // variants remain.
    EXPECT_EQ(a, erwartet);
}

// Closing the window in the middle of a run ends the command and returns at once.
TEST_F(RueckblickTest, ClosingDuringARunEndsIt) {
    Probejahr p;
    // 120 days with 100 sessions keep the run going well past the pumping below.
    p.minuten = 120 * 1440;
    p.sitzungen = 100;
    SchreibeProbejahr(dir, p);
    fenster->Berechnen();
    PumpEvents(300);
    ASSERT_TRUE(fenster->Laeuft());
    const auto vorher = std::chrono::steady_clock::now();
    // The window is deleted directly, so the destructor itself must end the command. The pointer
    // is cleared so TearDown does not destroy the window again.
    delete fenster;
    fenster = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(2000));
    // The static flag is cleared once the window is gone.
    EXPECT_FALSE(Rueckblick::offen);
}

TEST_F(RueckblickTest, FitsTheSmallScreen) {
    EXPECT_EQ(fenster->GetClientSize(), wxSize(800, 480));
    const wxRect flaeche(wxPoint(0, 0), fenster->GetClientSize());
    // Each control's rectangle must lie wholly inside the 800 × 480 client area.
    for (wxWindow* w : {(wxWindow*)fenster->m_varianten, (wxWindow*)fenster->m_tabelle,
                        (wxWindow*)fenster->m_chart, (wxWindow*)fenster->m_berechnen,
                        (wxWindow*)fenster->m_fortschritt, (wxWindow*)fenster->m_meldung})
        EXPECT_TRUE(flaeche.Contains(w->GetRect())) << w->GetRect().x << "," << w->GetRect().y;
}

// The window's reader of the command's answer.
TEST(RueckblickDatenTest, ReadsTheAnswerAndSumsTheMonths) {
    const std::string kopf =
        "Variante,Monat,Auto [kWh],Sonne [kWh],Speicher [kWh],Netz [kWh],Solaranteil [%],"
        "Einspeisung [kWh],Netzbezug [kWh],Freigaben,Sperrungen,Sessions zu wenig\n";
    std::vector<RueckblickZeile> z;
    // The first field is quoted because it holds a comma. The leading apostrophe of "'=x" is
    // dropped on reading, so the name comes back as "=x".
    ASSERT_TRUE(LeseRueckblick(kopf + "\"A, b\",2026-11,2.00,1.00,0.50,0.50,50.0,1.20,0.60,3,2,1\n"
                                      "'=x,2026-12,2.00,2.00,0.00,0.00,100.0,0.00,0.10,1,1,0\n"
                                      "\"A, b\",2026-12,2.00,2.00,0.00,0.00,100.0,0.00,0.10,1,1,0\n",
                               z));
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0].variante, "A, b");
    EXPECT_EQ(z[1].variante, "=x");
    // The months are summed per variant, in first-seen order. For "A, b": car 2+2=4 kWh, sun
    // 1+2=3, so 3/4 = 75 %; freigaben 3+1=4; zuWenig 1+0=1.
    const std::vector<RueckblickZeile> s = Summen(z);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].variante, "A, b");
    EXPECT_DOUBLE_EQ(s[0].autoKWh, 4);
    EXPECT_DOUBLE_EQ(s[0].Solaranteil(), 75);
    EXPECT_EQ(s[0].freigaben, 4);
    EXPECT_EQ(s[0].zuWenig, 1);
    // Anything else is no answer at all.
    for (const std::string& kaputt :
         {std::string(""), std::string("Variante,Monat\n"), kopf + "A,2026-11,1,1,1\n",
          kopf + "A,2026-11,x,1,1,1,1,1,1,1,1,1\n", kopf + "A,2026-11,1,1,1,1,1,1,1,1.5,1,1\n",
          kopf + "\"A,2026-11,1,1,1,1,1,1,1,1,1,1\n"}) {
        // Each bad input (empty text, wrong header, too few fields, a non-number, a fraction in a
        // count, an unterminated quote) gives false and empties z, which still held the three rows
        // before.
        EXPECT_FALSE(LeseRueckblick(kaputt, z)) << kaputt;
        EXPECT_TRUE(z.empty());
    }
    // Only a line that starts with "fortschritt" counts, and its percentage must lie within
    // 0..100; otherwise the result is -1.
    EXPECT_EQ(FortschrittProzent("fortschritt 2 4 37"), 37);
    EXPECT_EQ(FortschrittProzent("fortschritt 2 4 137"), -1);
    EXPECT_EQ(FortschrittProzent("Hinweis: fortschritt 2 4 37"), -1);
}
}  // namespace
