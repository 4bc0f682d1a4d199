// The main window: every control at its place with its first text, menus, status bar, "About".
#include "Globals.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "StatusFields.h"
#include "TestSupport.h"
#include <memory>
#include <wx/msgdlg.h>
#include <wx/testing.h>

namespace {
// Each test gets a new OrventoFrame with no parent. It is built after the scratch fixture is set
// up and destroyed before that fixture is torn down, so the window never outlives the scratch
// directory.
class MainWindowTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        frame = std::make_unique<OrventoFrame>(nullptr);
    }
    void TearDown() override {
        // The frame is released first; handing the directory back while the window still exists
        // would reverse that order.
        frame.reset();
        ScratchDirTest::TearDown();
    }
    std::unique_ptr<OrventoFrame> frame;
};

// One expected control: its id, its top-left position within the frame, and its first label. A
// nullptr label means only the position is compared.
struct ControlCase {
    long id;
    int x, y;
    const char* label;  // nullptr: not a labelled control
};

// Covers the fixed layout of every control, the start values and ranges of the sliders and spin
// control, the client size and the title.
TEST_F(MainWindowTest, ControlsSitAtTheirPositionsWithTheirFirstTexts) {
    using F = OrventoFrame;
    // Three columns below the picture buttons; the slider's value follows its caption (where
    // depends on the font).
    const ControlCase cases[] = {
        {F::ID_STATICTEXT1, 312, 2, "Pellumo"},     {F::ID_BITMAPBUTTON1, 0, 0, nullptr},
        {F::ID_BITMAPBUTTON3, 320, 48, nullptr},    {F::ID_BITMAPBUTTON2, 640, 0, nullptr},
        {F::ID_STATICTEXT38, 648, 8, "Label"},      {F::ID_STATICTEXT2, 640, 164, "Session"},
        {F::ID_STATICTEXT9, 704, 164, "Status?"},   {F::ID_STATICTEXT10, 632, 184, "Start"},
        {F::ID_STATICTEXT11, 672, 184, "12:00 01-01-2000"},
        {F::ID_STATICTEXT12, 624, 204, "Ende"},
        {F::ID_STATICTEXT13, 672, 204, "12:00 01-01-2000"},
        {F::ID_STATICTEXT22, 624, 224, "Dauer"},    {F::ID_STATICTEXT23, 672, 224, "9999999:00"},
        {F::ID_STATICTEXT3, 608, 244, "geladen:"},  {F::ID_STATICTEXT24, 672, 244, "100"},
        {F::ID_STATICTEXT25, 720, 244, "W/h"},      {F::ID_STATICTEXT26, 636, 264, "Öko:"},
        {F::ID_STATICTEXT27, 672, 264, "l100"},     {F::ID_STATICTEXT28, 712, 264, "%"},
        {F::ID_STATICTEXT39, 576, 284, "Ladezustand:"},
        {F::ID_LadestandAuto, 680, 284, "Ladestand"},
        {F::ID_STATICTEXT14, 280, 228, "verfügbare Leistung"},
        {F::ID_STATICTEXT17, 428, 228, "22000"},    {F::ID_STATICTEXT29, 476, 228, "W"},
        {F::ID_Countdown, 508, 228, ""},
        {F::ID_STATICTEXT15, 264, 248, "freigegebene Leistung"},
        {F::ID_STATICTEXT18, 428, 248, "22000"},    {F::ID_STATICTEXT33, 476, 248, "W"},
        {F::ID_STATICTEXT16, 304, 268, "aktuelle Leistung"},
        {F::ID_STATICTEXT19, 428, 268, "22000"},    {F::ID_STATICTEXT34, 476, 268, "W"},
        {F::ID_TimerTitel, 304, 210, "Timer: "},    {F::ID_TimerTarget, 360, 210, ""},
        {F::ID_STATICTEXT30, 8, 166, "Maximale Ladeleistung"},
        {F::ID_SLIDER1, 0, 184, nullptr},
        {F::ID_STATICTEXT31, 4, 232, "22000"},      {F::ID_STATICTEXT35, 48, 232, "W"},
        {F::ID_STATICTEXT32, 192, 232, "22000"},    {F::ID_STATICTEXT36, 240, 232, "W"},
        {F::ID_CHECKBOX1, 0, 252, "Speicher zuerst laden"},
        {F::ID_CHECKBOX2, 0, 298, "Fahrzeug aus Speicher laden"},
        {F::ID_STATICTEXT4, 272, 290, "Mindest Speicherladung:"},
        {F::ID_STATICTEXT5, 440, 290, "100"},       {F::ID_STATICTEXT6, 472, 290, "%"},
        {F::ID_SLIDERspeicherMinimum, 264, 308, nullptr},
        {F::ID_STATICTEXT40, 448, 324, "Akkustand bei Ladebeginn%:"},
        {F::ID_SPINCTRL1, 660, 310, nullptr},
    };
    // The ASSERT ends the test at the first id that has no window, since the lines after it would
    // dereference nullptr.
    for (const ControlCase& c : cases) {
        wxWindow* w = frame->FindWindow(c.id);
        ASSERT_NE(w, nullptr) << c.label;
        // Controls without a label are traced by their window name instead.
        SCOPED_TRACE(c.label ? c.label : w->GetName().ToStdString());
        EXPECT_EQ(w->GetPosition(), wxPoint(c.x, c.y));
        if (c.label) {
            // The expected texts hold UTF-8 bytes such as "Öko:" and "verfügbare", so they are
            // decoded before comparing with the wxString label.
            EXPECT_EQ(w->GetLabel(), wxString::FromUTF8(c.label));
        }
    }
    // The slider's value text has no fixed coordinate. It must share the caption's top edge and
    // start right of the caption's last pixel, wherever the font puts that edge.
    const wxRect caption = frame->StaticText20->GetRect();
    EXPECT_EQ(frame->m_SliederValue->GetPosition().y, caption.y);
    EXPECT_GT(frame->m_SliederValue->GetPosition().x, caption.GetRight());
    EXPECT_EQ(frame->m_Modus->GetSize(), wxSize(160, 160));
    // The charging-power slider starts at its maximum, 22000. The storage-minimum slider starts at
    // 25 and is hidden.
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetValue(), 22000);
    EXPECT_EQ(frame->m_maxLeistung_Slider->GetMax(), 22000);
    EXPECT_EQ(frame->SliderSpeicherMinimum->GetValue(), 25);
    EXPECT_FALSE(frame->SliderSpeicherMinimum->IsShown());
    EXPECT_EQ(frame->m_ladestandStart->GetValue(), 0);
    EXPECT_EQ(frame->m_ladestandStart->GetMax(), 100);
    EXPECT_EQ(frame->GetClientSize(), wxSize(800, 440));
    EXPECT_EQ(frame->GetTitle(), "Pellumo");
}

// Checks the five menu titles in order, then finds each item by id anywhere in the bar. Item
// labels keep the accelerator after the tab, and items without help text must have an empty one.
TEST_F(MainWindowTest, MenusCarryTheirEntries) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "Setup");
    EXPECT_EQ(bar->GetMenuLabel(2), "Module");
    EXPECT_EQ(bar->GetMenuLabel(3), "View");
    EXPECT_EQ(bar->GetMenuLabel(4), "Help");
    struct Item {
        long id;
        const char* label;
        const char* help;
    } items[] = {
        {OrventoFrame::idMenuQuit, "Quit\tAlt-F4", "Quit the application"},
        {OrventoFrame::ID_MenuHardware, "Hardware", ""},
        {OrventoFrame::ID_MenuRegelung, "Regelung", ""},
        {OrventoFrame::ID_Wallbox, "Wallbox", ""},
        {OrventoFrame::ID_Grafik, "Grafik", ""},
        {OrventoFrame::ID_Log, "EventLog", ""},
        {OrventoFrame::ID_LogErr, "ErrorLog", ""},
        {OrventoFrame::ID_LogSesion, "SessionLog", ""},
        {OrventoFrame::idMenuAbout, "About\tF1", "Show info about this application"},
        {OrventoFrame::ID_MenuVollbild, "Vollbild\tF11",
         "Fullscreen without borders; Escape leaves it"},
    };
    for (const Item& item : items) {
        wxMenuItem* found = bar->FindItem(item.id);
        ASSERT_NE(found, nullptr) << item.label;
        EXPECT_EQ(found->GetItemLabel(), item.label);
        EXPECT_EQ(found->GetHelp(), item.help);
    }
}

// Before start-up, the negative widths give seven fields equal variable shares and field 5 a fixed
// 150 pixels. After OnInit, each field must fit its widest text.
TEST_F(MainWindowTest, StatusBarWidthsBeforeAndAfterStartUp) {
    wxStatusBar* bar = frame->StatusBar;
    ASSERT_EQ(bar->GetFieldsCount(), 8);
    const int before[8] = {-10, -10, -10, -10, -10, 150, -10, -10};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bar->GetStatusWidth(i), before[i]) << i;
    // An empty Config.cfg is enough for the file to exist.
    WriteFileBytes("Config.cfg", "");  // present, so start-up opens no dialog
    frame->OnInit(false);  // the test plays the control thread
    // After start-up every field shows its longest text whole ("Speicher: unbekannt"), all
    // within the 800-pixel window.
    for (int i = 0; i < 8; ++i) {
        wxRect field;
        // Every field's rectangle must end inside the status bar's client width. Each of its
        // widest texts, plus 4 pixels of margin, must fit in its width.
        ASSERT_TRUE(bar->GetFieldRect(i, field));
        EXPECT_LE(field.GetRight(), bar->GetClientSize().x) << i;
        for (const wxString& text : WidestStatusTexts(i))
            EXPECT_LE(bar->GetTextExtent(text).x + 4, field.width) << text;
    }
    // Fitting must not shrink the font below 7 points.
    EXPECT_GE(bar->GetFont().GetPointSize(), 7);
}

// Captures the text and caption of the message box and answers it with OK.
class ExpectAbout : public wxExpectModal<wxMessageDialog> {
public:
    // Both pointers are written when the dialog appears, so the caller's strings must still exist
    // during wxTEST_DIALOG.
    ExpectAbout(wxString* message, wxString* caption)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message(message), caption(caption) {}

protected:
    // Called in place of showing the modal message box. It copies the message and title out, and
    // returning wxID_OK closes the box as if OK were pressed.
    int OnInvoked(wxMessageDialog* dialog) const override {
        *message = dialog->GetMessage();
        *caption = dialog->GetTitle();
        return wxID_OK;
    }

private:
    wxString* message;
    wxString* caption;
};

// The About menu command is sent straight to the frame. wxTEST_DIALOG fails the test if no
// wxMessageDialog is shown modally while the event is processed.
TEST_F(MainWindowTest, AboutNamesTheProductAndItsVersion) {
    wxString message, caption;
    wxCommandEvent about(wxEVT_MENU, OrventoFrame::idMenuAbout);
    wxTEST_DIALOG(frame->ProcessWindowEvent(about), ExpectAbout(&message, &caption));
    EXPECT_EQ(message, "Pellumo Version 1.0.0");
    EXPECT_EQ(caption, "Welcome to...");
}
}  // namespace
