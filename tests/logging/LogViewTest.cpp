// The log viewer: which file each menu entry shows, one viewer at a time, empty and missing
// files, and the text conversion of the file's bytes.
#include "WindowState.h"
#include "LogView.h"
#include "Module.h"
#include "NET.h"
#include "OrventoFrame.h"
#include "TestSupport.h"
#include <memory>
#include <vector>
#include <wx/log.h>

namespace {
// Skips a viewer that is already being deleted, so a viewer stops counting as soon as it has been
// closed, even before the toolkit has removed it from the list of top-level windows.
std::vector<LogView*> OpenViewers() {
    std::vector<LogView*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* view = dynamic_cast<LogView*>(w))
            if (!view->IsBeingDeleted()) found.push_back(view);
    return found;
}

// Collects what the toolkit reports instead of showing it in a box.
class CaptureLog : public wxLog {
public:
    // Holds every message the toolkit logs while this object is the active log target, so the test
    // can search it afterwards.
    wxString text;

protected:
    // Appends each message whatever its level, so a single search finds it.
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { text << message; }
};

// Each test runs in a scratch folder that holds three log files with different content and has one
// main window, so the text a viewer shows tells which file it loaded.
class LogViewTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Every command the main window sends is answered with 0 instead of going to a device.
        NET::commandHook = [](const wxString&) { return 0; };  // the main window's end talks
        frame = std::make_unique<OrventoFrame>(nullptr);
        WriteFileBytes("Event.log", "01-02-2026 08:00 Programm gestartet\n");
        WriteFileBytes("Error.log", "01-02-2026 08:01 UDP Send Sendefehler\n");
        // The non-ASCII character checks that the viewer decodes the file's UTF-8 bytes.
        WriteFileBytes("Session.log", "01-02-2026 09:00 Ökobilanz: 100 %\n");
    }
    void TearDown() override {
        // Viewers are closed before the frame is reset, so the next test starts with none open.
        CloseViewers();
        frame.reset();
        ScratchDirTest::TearDown();
    }
    void Choose(long id) {
        // Sends the menu event as if the entry were picked, so it goes through the frame's normal
        // event handling.
        wxCommandEvent menu(wxEVT_MENU, id);
        frame->ProcessWindowEvent(menu);
    }
    void CloseViewers() {
        for (LogView* view : OpenViewers()) view->Close(true);
        // Close only schedules the deletion; pumping events lets it complete.
        PumpEvents(20);
    }
    wxString ShownText() {
        const std::vector<LogView*> views = OpenViewers();
        // Returns a marker when zero or several viewers are open, so the comparison fails visibly
        // instead of reading the wrong window.
        return views.size() == 1 ? views[0]->m_Text->GetValue() : wxString("<no single viewer>");
    }
    std::unique_ptr<OrventoFrame> frame;
};

// CR LF and a lone CR both become LF, and a final line end is added ("a\rb" gives "a\nb\n"). The
// byte-order mark is dropped, and bytes that are not valid UTF-8 are read as Latin-1, so both
// spellings give "Grüß".
TEST(LogViewText, LineBreaksEncodingsAndMark) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"a\nb\n", "a\nb\n"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb", "a\nb\n"},
        {"\xEF\xBB\xBFMarke\n", "Marke\n"},
        {"Gr\xC3\xBC\xC3\x9F\n", "Grüß\n"},
        {"Gr\xFC\xDF\n", "Grüß\n"},  // saved as Latin-1 by another editor
        {"\n\n", "\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogViewText(c.bytes), wxString::FromUTF8(c.text)) << c.bytes;
}

TEST_F(LogViewTest, EachMenuEntryShowsItsLogAndClosingFreesTheViewer) {
    const struct {
        long id;
        const char* text;
    } entries[] = {
        {OrventoFrame::ID_Log, "01-02-2026 08:00 Programm gestartet\n"},
        {OrventoFrame::ID_LogErr, "01-02-2026 08:01 UDP Send Sendefehler\n"},
        {OrventoFrame::ID_LogSesion, "01-02-2026 09:00 Ökobilanz: 100 %\n"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.text);
        Choose(entry.id);
        ASSERT_EQ(OpenViewers().size(), 1u);
        // The global flag follows the viewer: it is true while a viewer is open and false once it
        // is closed.
        EXPECT_TRUE(Logviewoffen);
        EXPECT_TRUE(OpenViewers()[0]->IsShown());
        EXPECT_EQ(ShownText(), wxString::FromUTF8(entry.text));
        CloseViewers();
        EXPECT_TRUE(OpenViewers().empty());
        EXPECT_FALSE(Logviewoffen);
    }
}

TEST_F(LogViewTest, OneViewerServesAllThreeEntries) {
    // While a viewer is open, later menu entries open no second viewer and leave its text as it
    // was. After it is closed, the next entry opens a fresh viewer for its own file.
    Choose(OrventoFrame::ID_Log);
    Choose(OrventoFrame::ID_LogErr);
    Choose(OrventoFrame::ID_LogSesion);
    ASSERT_EQ(OpenViewers().size(), 1u);
    EXPECT_EQ(ShownText(), "01-02-2026 08:00 Programm gestartet\n");

    CloseViewers();
    Choose(OrventoFrame::ID_LogErr);
    EXPECT_EQ(ShownText(), "01-02-2026 08:01 UDP Send Sendefehler\n");
}

TEST_F(LogViewTest, ShowsTheFileAsItWasAtOpeningAndNeverWritesBack) {
    Choose(OrventoFrame::ID_Log);
    clogg.LogEntry("danach");
    OpenViewers()[0]->m_Text->AppendText("vom Benutzer getippt");
    // Text typed into the control shows, but the entry logged after opening does not, because the
    // viewer read the file only when it opened.
    EXPECT_EQ(ShownText(), "01-02-2026 08:00 Programm gestartet\nvom Benutzer getippt");
    CloseViewers();
    const std::vector<std::string> lines = ReadFileLines("Event.log");
    // The file holds the original line and the entry logged by clogg, but not the typed text.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "01-02-2026 08:00 Programm gestartet");

    Choose(OrventoFrame::ID_Log);
    // A new viewer reads the file again. Only the ending is compared, because the new entry starts
    // with the current time.
    EXPECT_TRUE(ShownText().EndsWith(" danach\n"));
}

TEST_F(LogViewTest, EmptyFileReplacesTheFirstText) {
    WriteFileBytes("Error.log", "");
    Choose(OrventoFrame::ID_LogErr);
    // An empty file replaces the viewer's initial text with nothing, unlike a missing file.
    EXPECT_EQ(ShownText(), "");
}

TEST_F(LogViewTest, MissingFileKeepsTheFirstTextAndTheToolkitReportsIt) {
    ASSERT_EQ(std::remove("Session.log"), 0);
    CaptureLog capture;
    // The missing-file error goes into the capture target instead of a dialog. The previous target
    // is restored right after the menu event.
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    Choose(OrventoFrame::ID_LogSesion);
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(ShownText(), "nichts gefunden");
    EXPECT_TRUE(capture.text.Contains("Session.log")) << capture.text;
}

TEST_F(LogViewTest, UnknownSelectorLoadsNothing) {
    LogView* view = new LogView(nullptr);
    // Selectors 3 and -1 load no file, so the initial text stays. The window has no parent, so the
    // test destroys it itself.
    view->OnInit(3);
    EXPECT_EQ(view->m_Text->GetValue(), "nichts gefunden");
    view->OnInit(-1);
    EXPECT_EQ(view->m_Text->GetValue(), "nichts gefunden");
    view->Destroy();
}

TEST_F(LogViewTest, TextFillsTheWholeWindow) {
    Choose(OrventoFrame::ID_Log);
    LogView* view = OpenViewers().at(0);
    // Pumping lets layout run, so the text control has been sized to the client area before the
    // sizes are compared.
    PumpEvents(50);
    EXPECT_EQ(view->GetClientSize(), wxSize(512, 450));
    EXPECT_EQ(view->m_Text->GetSize(), view->GetClientSize());
    EXPECT_EQ(view->m_Text->GetId(), LogView::ID_TEXTCTRL1);
    EXPECT_TRUE(view->m_Text->IsMultiLine());
    EXPECT_TRUE(view->m_Text->IsEditable());
    EXPECT_EQ(view->GetTitle(), "");
}

TEST_F(LogViewTest, ModuleIsAnEmptyPanel) {
    // The module is a child of the frame and is destroyed with it in TearDown.
    Module* module = new Module(frame.get(), -1, wxPoint(40, 40), wxSize(300, 300));
    EXPECT_TRUE(module->GetChildren().empty());
    EXPECT_TRUE(module->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(module->GetParent(), frame.get());
}
}  // namespace
