// The charging station detail window: texts of the record's fields, refresh, opening once.
#include "WindowState.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include "WallboxFenster.h"
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
// Collects the top-level station windows that are not already scheduled for deletion. Destroy only
// queues a top-level window for deletion, so a destroyed window would otherwise still be counted
// until events are pumped.
std::vector<WallboxFenster*> OpenStationWindows() {
    std::vector<WallboxFenster*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* station = dynamic_cast<WallboxFenster*>(w))
            if (!station->IsBeingDeleted()) found.push_back(station);
    return found;
}

// Destroy defers the actual deletion. Pumping events lets the deletions and their close-time
// effects happen before the next count or test.
void CloseAll() {
    for (WallboxFenster* w : OpenStationWindows()) w->Destroy();
    PumpEvents(20);
}

class WallboxFensterTest : public ScratchDirTest {
protected:
    // Each test gets a fresh, unshown window created after the base setup. It is not deleted here
    // but by CloseAll in TearDown.
    void SetUp() override {
        ScratchDirTest::SetUp();
        window = new WallboxFenster(nullptr);
    }
    // Station windows are destroyed before the base teardown runs.
    void TearDown() override {
        CloseAll();
        ScratchDirTest::TearDown();
    }
    // Owned by wx as a top-level window, not by the fixture.
    WallboxFenster* window = nullptr;
};

// Seconds are cut to whole seconds, then split. For example, 90061 = 86400 + 3600 + 60 + 1 gives
// one of each unit. 86399.99 becomes 86399, which is 23 H 59 M 59 S; it is never rounded up to a
// day. NaN gives all zeros.
TEST(WallboxTexts, UpTimeSplitsIntoDaysHoursMinutesSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {59, "0 T, 0 H, 0 M, 59 S"},
        {90061, "1 T, 1 H, 1 M, 1 S"},
        {90061.9, "1 T, 1 H, 1 M, 1 S"},
        {86399.99, "0 T, 23 H, 59 M, 59 S"},
        {0, "0 T, 0 H, 0 M, 0 S"},
        {std::nan(""), "0 T, 0 H, 0 M, 0 S"},
    };
    // Infinite and hugely negative readings are only checked for giving some text, since their
    // exact form is not fixed.
    for (const auto& c : cases) EXPECT_EQ(UpTimeText(c.seconds), c.text) << c.seconds;
    // A broken reading must still give some text, never undefined arithmetic.
    EXPECT_FALSE(UpTimeText(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(UpTimeText(-1e300).empty());
}

// Codes that the text functions do not map, such as 6 for the state, 2 and 6 for the plug, and -1
// for both, give an empty text.
TEST(WallboxTexts, StateAndPlugCodes) {
    const struct {
        int32_t code;
        const char* state;
        const char* plug;
    } cases[] = {
        {0, "Starte", "nicht verbunden"},
        {1, "nicht Bereit", "an Ladestation verbunden"},
        {2, "Bereit", ""},
        {3, "Lade", "an Ladestation verriegelt"},
        {4, "Fehler", "kein Auto verbunden"},
        {5, "Verweigert", "Auto und Ladestaton verbunden"},
        {6, "", ""},
        {7, "", "Bereit zum Laden"},
        {8, "", "Auto lädt"},
        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateText(c.code), wxString::FromUTF8(c.state)) << c.code;
        EXPECT_EQ(PlugText(c.code), wxString::FromUTF8(c.plug)) << c.code;
    }
}

// Each row holds a caption with its position and text, plus the value label beside it. A value id
// of 0 marks the Session heading, which has no value.
TEST_F(WallboxFensterTest, CaptionsAndValuesSitAtTheirPlaces) {
    using W = WallboxFenster;
    const struct {
        long captionId;
        int x, y;
        const char* caption;
        long valueId;  // 0: a heading without value
        int vx, vy;
    } rows[] = {
        {W::ID_STATICTEXT2, 72, 40, "Modell", W::ID_STATICTEXT3, 136, 40},
        {W::ID_STATICTEXT4, 16, 64, "Seriennummer", W::ID_STATICTEXT5, 136, 64},
        {W::ID_STATICTEXT6, 56, 88, "Firmware", W::ID_STATICTEXT7, 136, 88},
        {W::ID_STATICTEXT8, 64, 112, "UpTime", W::ID_STATICTEXT9, 136, 112},
        {W::ID_STATICTEXT10, 80, 136, "Status", W::ID_STATICTEXT11, 136, 136},
        {W::ID_STATICTEXT12, 80, 160, "Kabel", W::ID_STATICTEXT13, 136, 160},
        {W::ID_STATICTEXT14, 8, 232, "freigegeben mA", W::ID_STATICTEXT15, 136, 232},
        {W::ID_STATICTEXT16, 16, 256, "max Hardware", W::ID_STATICTEXT17, 136, 256},
        {W::ID_STATICTEXT18, 32, 280, "current User", W::ID_STATICTEXT19, 136, 280},
        {W::ID_STATICTEXT20, 40, 304, "Max kW/h", W::ID_STATICTEXT21, 136, 304},
        {W::ID_STATICTEXT22, 192, 304, "Failsave Preset", W::ID_STATICTEXT23, 312, 304},
        {W::ID_STATICTEXT24, 160, 328, "verzögerte Leistung", W::ID_STATICTEXT25, 304, 328},
        {W::ID_STATICTEXT26, 392, 64, "ComModul", W::ID_STATICTEXT27, 480, 64},
        {W::ID_STATICTEXT28, 392, 88, "Spannung1", W::ID_STATICTEXT29, 480, 88},
        {W::ID_STATICTEXT30, 392, 112, "Spannung2", W::ID_STATICTEXT31, 480, 112},
        {W::ID_STATICTEXT32, 392, 136, "Spannung3", W::ID_STATICTEXT33, 480, 136},
        {W::ID_STATICTEXT34, 416, 160, "Strom1", W::ID_STATICTEXT35, 480, 160},
        {W::ID_STATICTEXT36, 416, 184, "Strom2", W::ID_STATICTEXT37, 480, 184},
        {W::ID_STATICTEXT38, 416, 208, "Strom3", W::ID_STATICTEXT39, 480, 208},
        {W::ID_STATICTEXT40, 360, 232, "Leistung aktuell", W::ID_STATICTEXT41, 480, 232},
        {W::ID_STATICTEXT42, 352, 256, "Energie Session", W::ID_STATICTEXT43, 480, 256},
        {W::ID_STATICTEXT44, 376, 280, "Energie total", W::ID_STATICTEXT45, 480, 280},
        {W::ID_STATICTEXT46, 408, 304, "Timeout", W::ID_STATICTEXT47, 480, 304},
        {W::ID_STATICTEXT48, 368, 328, "umschalten in", W::ID_STATICTEXT49, 480, 328},
        {W::ID_STATICTEXT50, 608, 40, "Session", 0, 0, 0},
        {W::ID_STATICTEXT51, 592, 64, "Estart", W::ID_STATICTEXT52, 648, 64},
        {W::ID_STATICTEXT53, 584, 88, "Epress", W::ID_STATICTEXT54, 648, 88},
        {W::ID_STATICTEXT55, 568, 112, "started [s]", W::ID_STATICTEXT56, 648, 112},
        {W::ID_STATICTEXT57, 576, 136, "ended [s]", W::ID_STATICTEXT58, 648, 136},
        {W::ID_STATICTEXT59, 584, 160, "started", W::ID_STATICTEXT60, 648, 160},
        {W::ID_STATICTEXT61, 592, 184, "ended", W::ID_STATICTEXT62, 648, 184},
        {W::ID_STATICTEXT63, 592, 208, "Grund", W::ID_STATICTEXT64, 648, 208},
        {W::ID_STATICTEXT65, 576, 232, "RFID tag", W::ID_STATICTEXT66, 648, 232},
        {W::ID_STATICTEXT67, 560, 256, "RFID class", W::ID_STATICTEXT68, 648, 256},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.caption);
        // FindWindow looks the id up among the window's descendants.
        wxWindow* caption = window->FindWindow(r.captionId);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetPosition(), wxPoint(r.x, r.y));
        EXPECT_EQ(caption->GetLabel(), wxString::FromUTF8(r.caption));
        if (r.valueId == 0) continue;
        wxWindow* value = window->FindWindow(r.valueId);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetPosition(), wxPoint(r.vx, r.vy));
        // Value labels carry the placeholder "Label" because this test never calls OnInit.
        EXPECT_EQ(value->GetLabel(), "Label");  // until the first fill
    }
    EXPECT_EQ(window->TimoutCounter->GetLabel(), "umschalten in");
    EXPECT_EQ(window->GetTitle(), "Wallbox detail");
    EXPECT_EQ(window->GetClientSize(), wxSize(800, 440));
    EXPECT_EQ(window->StaticText1->GetPosition(), wxPoint(208, 8));
    EXPECT_EQ(window->StaticText1->GetLabel(), "Wallbox");
    EXPECT_EQ(window->StaticText1->GetFont().GetPointSize(), 20);
    // The heading's label must be sized for its big font, not clip it to a caption's height.
    EXPECT_GT(window->StaticText1->GetSize().y, window->StaticText2->GetSize().y * 3 / 2);
    EXPECT_EQ(window->m_Gesperrt->GetPosition(), wxPoint(80, 184));
    EXPECT_EQ(window->m_Gesperrt->GetLabel(), "Entsperrt");
    EXPECT_FALSE(window->m_Gesperrt->GetValue());
    EXPECT_EQ(window->m_inMessage->GetPosition(), wxPoint(0, 360));
    EXPECT_EQ(window->m_inMessage->GetSize(), wxSize(608, 33));
    EXPECT_EQ(window->m_restMessage->GetPosition(), wxPoint(0, 400));
    EXPECT_EQ(window->m_restMessage->GetSize(), wxSize(616, 33));
    EXPECT_EQ(window->m_inMessage->GetValue(), "Text");
    // The refresh timer runs from construction, once every 1000 ms.
    EXPECT_TRUE(window->m_timer->IsRunning());
    EXPECT_EQ(window->m_timer->GetInterval(), 1000);
}

TEST_F(WallboxFensterTest, FillShowsEveryFieldOfTheRecord) {
    WallboxAnlage& w = WallboxV;
    w.Product = "KC-P30-ES240022-E0R";
    w.Serial = "18347291";
    w.Firmware = "P30 v 3.10.42 (200505-060049)";
    w.Estart = "1234567";
    w.Epress = "54321";
    // GetLabelText drops mnemonic markers. The text therefore reads back as "R&D tag" only if the
    // window sets the label without mnemonic interpretation.
    w.RFID_Tag = "R&D tag";  // a '&' stays as it is, it is no mnemonic
    w.RFID_Class = "01010400000000000000";
    w.UpTime = 90061;
    // State 6 has no text, so m_State must come out empty rather than keep an old label.
    w.State = 6;
    w.plug = 7;
    w.ComModul = false;
    w.entsperrt = true;
    w.actLeistung = 11039.9;
    w.Maxcurrent = 16000.7;
    w.MaxcurrentHW = 32000;
    w.MaxcurrentUser = -0.5;
    w.Spannung1 = 229.6;
    w.Strom3 = 15999.99;
    w.Energietotal = 12345678.9;
    w.grund = 10;
    window->OnInit();

    const struct {
        wxStaticText* label;
        const char* text;
    } cases[] = {
        {window->m_Modell, "KC-P30-ES240022-E0R"},
        {window->m_Serial, "18347291"},
        {window->m_Firmware, "P30 v 3.10.42 (200505-060049)"},
        {window->m_Estart, "1234567"},
        {window->m_Epress, "54321"},
        {window->m_RFDIDtag, "R&D tag"},
        {window->m_RFIDclass, "01010400000000000000"},
        {window->m_upTime, "1 T, 1 H, 1 M, 1 S"},
        {window->m_State, ""},
        {window->m_plug, "Bereit zum Laden"},
        {window->m_ComModul, "nicht verbaut"},
        {window->m_actLeistung, "11039"},
        {window->m_maxCurr, "16000"},
        {window->m_maxCurrHw, "32000"},
        {window->m_currUser, "0"},
        {window->m_Spannung1, "229"},
        {window->m_Strom3, "15999"},
        {window->m_EnergieTotal, "12345678"},
        {window->m_Grund, "10"},
        {window->m_started_s, "0"},
    };
    // The expected text doubles as the failure message, which identifies the label.
    for (const auto& c : cases) EXPECT_EQ(c.label->GetLabelText(), c.text) << c.text;
    EXPECT_TRUE(window->m_Gesperrt->GetValue());
    EXPECT_EQ(window->m_inMessage->GetValue(), "");  // nothing writes the message texts
    EXPECT_EQ(window->m_restMessage->GetValue(), "");

    // A second fill replaces every changed label. 59 s has no whole day, minute or hour, a
    // built-in ComModul reads "verbaut", and -0.5 W still shows "0".
    w.UpTime = 59;
    w.ComModul = true;
    w.actLeistung = -0.5;
    window->OnInit();
    EXPECT_EQ(window->m_upTime->GetLabelText(), "0 T, 0 H, 0 M, 59 S");
    EXPECT_EQ(window->m_ComModul->GetLabelText(), "verbaut");
    EXPECT_EQ(window->m_actLeistung->GetLabelText(), "0");
}

// The height stays at 440, while the width grows until the widest value's right edge, which is
// inclusive in GetRight, lies inside the client area.
TEST_F(WallboxFensterTest, LongValueWidensTheWindowInsteadOfBeingCutOff) {
    WallboxV.RFID_Class = "01010400000000000000";
    window->OnInit();
    const wxSize first = window->GetClientSize();
    EXPECT_EQ(first.y, 440);
    EXPECT_GE(first.x, 800);
    EXPECT_LT(window->m_RFIDclass->GetRect().GetRight(), first.x);

    // A value of 40 characters pushes the window wider than the first fill.
    WallboxV.RFID_Class = "0101040000000000000000000000000000000000";
    window->OnInit();
    EXPECT_LT(window->m_RFIDclass->GetRect().GetRight(), window->GetClientSize().x);
    EXPECT_GT(window->GetClientSize().x, first.x);

    // The window only ever grows, so refilling with an empty value keeps the wider size.
    WallboxV.RFID_Class = "";  // shorter values do not make the window jump back
    const wxSize wide = window->GetClientSize();
    window->OnInit();
    EXPECT_EQ(window->GetClientSize(), wide);
}

// A timer tick refills from the record. The check box follows entsperrt, so a user's click is
// overwritten on the next tick.
TEST_F(WallboxFensterTest, TimerTickShowsTheChangedRecordAndUndoesAClickOnTheCheckBox) {
    window->OnInit();
    EXPECT_EQ(window->m_State->GetLabelText(), "Starte");
    WallboxV.State = 3;
    WallboxV.plug = 8;
    WallboxV.actLeistung = 7360;
    WallboxV.inMessage = "Hallo";
    window->m_Gesperrt->SetValue(true);  // the user clicks; the record says locked

    // Built from the timer, the event carries the timer's id and reaches the handler bound to it.
    wxTimerEvent tick(*window->m_timer);
    // ProcessWindowEvent dispatches synchronously, so the labels are updated when it returns.
    window->ProcessWindowEvent(tick);
    EXPECT_EQ(window->m_State->GetLabelText(), "Lade");
    EXPECT_EQ(window->m_plug->GetLabelText(), wxString::FromUTF8("Auto lädt"));
    EXPECT_EQ(window->m_actLeistung->GetLabelText(), "7360");
    EXPECT_EQ(window->m_inMessage->GetValue(), "Hallo");
    EXPECT_FALSE(window->m_Gesperrt->GetValue());
}

// WallboxFensteroffen records whether a station window is open. A menu event while it is set opens
// no second window, and closing the window clears it.
TEST_F(WallboxFensterTest, MenuOpensOneWindowAtATime) {
    CloseAll();  // the fixture's own window is not opened through the menu
    // Network commands of the main frame go to a stub that returns 0.
    NET::commandHook = [](const wxString&) { return 0; };  // the main window's end talks
    auto frame = std::make_unique<OrventoFrame>(nullptr);
    WallboxV.Product = "KC-P30";
    // A menu event with ID_Wallbox, as if the menu item had been chosen.
    wxCommandEvent menu(wxEVT_MENU, OrventoFrame::ID_Wallbox);

    frame->ProcessWindowEvent(menu);
    ASSERT_EQ(OpenStationWindows().size(), 1u);
    EXPECT_TRUE(WallboxFensteroffen);
    EXPECT_TRUE(OpenStationWindows()[0]->IsShown());
    EXPECT_EQ(OpenStationWindows()[0]->m_Modell->GetLabelText(), "KC-P30");  // filled at once

    frame->ProcessWindowEvent(menu);
    EXPECT_EQ(OpenStationWindows().size(), 1u);

    // Close(true) runs the close handling, and pumping events completes the deferred deletion.
    OpenStationWindows()[0]->Close(true);
    PumpEvents(20);
    EXPECT_TRUE(OpenStationWindows().empty());
    EXPECT_FALSE(WallboxFensteroffen);

    frame->ProcessWindowEvent(menu);
    EXPECT_EQ(OpenStationWindows().size(), 1u);
    EXPECT_TRUE(WallboxFensteroffen);
    // Destroying the window without Close also clears the flag.
    CloseAll();
    EXPECT_FALSE(WallboxFensteroffen);
}
}  // namespace
