// "Fernzugriff.cfg" read, written private, and edited in its dialog as a user would.
#include "../config/DialogDriver.h"
#include "Fernzugriff.h"
#include "FernzugriffDlg.h"
#include "TextFiles.h"
#include "TestSupport.h"
#include <sys/stat.h>
#include <wx/msgdlg.h>

namespace {
// Returns only the permission bits (owner, group, others) of the file, or -1 when stat fails, so a
// missing file never matches an expected mode such as 0600.
int ModeOf(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class FernzugriffTest : public ScratchDirTest {};
}  // namespace

TEST_F(FernzugriffTest, MissingFileAndMissingKeysGiveTheDefaults) {
    // Three inputs share one set of expected defaults: no file at all, an empty file, and a file
    // with an empty server, an unknown key and a line without '='.
    for (const char* file : {static_cast<const char*>(nullptr), "",
                             "MqttServer=\nunbekannt=1\nkein Gleichheitszeichen\n"}) {
        ::unlink("Fernzugriff.cfg");
        // The unlink above removes the previous round's file, so the null case really loads with
        // no file present.
        if (file) WriteFileBytes("Fernzugriff.cfg", file);
        const Fernzugriff s = Fernzugriff::Load();
        EXPECT_EQ(s.MqttServer, "");
        // An empty server leaves MQTT off, just as HttpPort 0 below leaves HTTP off.
        EXPECT_FALSE(s.MqttOn());
        EXPECT_EQ(s.MqttPort, 1883);
        EXPECT_EQ(s.MqttBenutzer, "");
        EXPECT_EQ(s.MqttPasswort, "");
        EXPECT_EQ(s.MqttThema, "orvento");
        EXPECT_EQ(s.HomeAssistant, 1);
        EXPECT_EQ(s.Fernsteuerung, 0);
        EXPECT_EQ(s.HttpPort, 0);
        EXPECT_FALSE(s.HttpOn());
        EXPECT_EQ(s.HttpAdresse, "127.0.0.1");
        EXPECT_EQ(s.HttpPasswort, "");
    }
}

TEST_F(FernzugriffTest, ReadsEachKeyAndToleratesWhatEditorsLeave) {
    // A byte-order mark, CR LF, blanks around numbers, a password with '=' and a trailing blank.
    WriteFileBytes("Fernzugriff.cfg",
                   "\xEF\xBB\xBFMqttServer=broker.local\r\nMqttPort= 8883 \r\n"
                   "MqttBenutzer=pellumo\r\nMqttPasswort=a=b \r\nMqttThema=haus/wallbox\r\n"
                   "HomeAssistant=0\r\nFernsteuerung=1\r\nHttpPort=8080\r\n"
                   "HttpAdresse=0.0.0.0\r\nHttpPasswort=pässwört\r\n"
                   "HttpNamen=pellumo.fritz.box wallbox\r\n");
    // Load with no argument reads Fernzugriff.cfg from the working directory, the file written
    // just above.
    const Fernzugriff s = Fernzugriff::Load();
    EXPECT_EQ(s.MqttServer, "broker.local");
    // Blanks around a number are trimmed, while the MQTT password keeps its trailing blank and its
    // second '=', so only the first '=' splits key from value.
    EXPECT_EQ(s.MqttPort, 8883);
    EXPECT_EQ(s.MqttBenutzer, "pellumo");
    EXPECT_EQ(s.MqttPasswort, "a=b ");
    EXPECT_EQ(s.MqttThema, "haus/wallbox");
    EXPECT_EQ(s.HomeAssistant, 0);
    EXPECT_EQ(s.Fernsteuerung, 1);
    EXPECT_EQ(s.HttpPort, 8080);
    EXPECT_EQ(s.HttpAdresse, "0.0.0.0");
    // The file holds UTF-8, so the expected text is built with FromUTF8 and not from the local
    // encoding.
    EXPECT_EQ(s.HttpPasswort, wxString::FromUTF8("pässwört"));
    EXPECT_EQ(s.HttpNamen, "pellumo.fritz.box wallbox");
}

TEST_F(FernzugriffTest, NumbersThatAreNoNumbersKeepTheirDefault) {
    const struct {
        const char* line;
        // A pointer to member lets one table check different int fields of the parsed settings.
        int Fernzugriff::*field;
        int expected;
    } cases[] = {
        {"MqttPort=abc", &Fernzugriff::MqttPort, 1883},
        {"MqttPort=99999", &Fernzugriff::MqttPort, 1883},
        {"MqttPort=0", &Fernzugriff::MqttPort, 1883},
        {"HttpPort=-1", &Fernzugriff::HttpPort, 0},
        {"HttpPort=80.5", &Fernzugriff::HttpPort, 0},
        {"Fernsteuerung=2", &Fernzugriff::Fernsteuerung, 0},
        {"Fernsteuerung=ja", &Fernzugriff::Fernsteuerung, 0},
        {"HomeAssistant=7", &Fernzugriff::HomeAssistant, 1},
    };
    // Parse works on text without a file; each line is a non-integer or out-of-range value and
    // must leave its field at the default, e.g. 99999 and 0 for MqttPort both keep 1883.
    for (const auto& c : cases)
        EXPECT_EQ(Fernzugriff::Parse(std::string(c.line) + "\n").*c.field, c.expected) << c.line;
}

TEST_F(FernzugriffTest, SaveRoundTripsAndLeavesTheFileReadableByItsOwnerOnly) {
    Fernzugriff s;
    s.MqttServer = "127.0.0.1";
    s.MqttPasswort = wxString::FromUTF8("gehéim=1 ");
    s.Fernsteuerung = 1;
    s.HttpPort = 8080;
    // A new file, and one that was readable by everyone before.
    WriteFileBytes("alt.cfg", "HttpPort=1\n");
    ::chmod("alt.cfg", 0644);
    // The same settings are saved over a new file and over one that was 0644; both must end at
    // 0600 and load back equal.
    for (const char* path : {"Fernzugriff.cfg", "alt.cfg"}) {
        ASSERT_TRUE(s.Save(path)) << path;
        EXPECT_EQ(ModeOf(path), 0600) << path;
        EXPECT_TRUE(Fernzugriff::Load(path) == s) << path;
    }
    // Save writes every key in a fixed order, defaults and empty values included, with LF endings
    // and the password's trailing blank kept.
    EXPECT_EQ(ReadFileBytes("Fernzugriff.cfg"),
              "MqttServer=127.0.0.1\nMqttPort=1883\nMqttBenutzer=\nMqttPasswort=gehéim=1 \n"
              "MqttThema=orvento\nHomeAssistant=1\nFernsteuerung=1\nHttpPort=8080\n"
              "HttpAdresse=127.0.0.1\nHttpPasswort=\nHttpNamen=\n");
    // A directory that does not exist makes Save return false.
    EXPECT_FALSE(s.Save("fehlt/Fernzugriff.cfg"));
}

namespace {
// Runs the dialog with the actions and answers a message box by noting its text.
class Driver : public wxModalDialogHook {
public:
    // Registering in the constructor lets the hook see each modal dialog shown while the driver
    // lives.
    explicit Driver(std::function<void(FernzugriffDlg&)> a) : actions(std::move(a)) { Register(); }
    wxString message;

protected:
    // Returning anything but wxID_NONE keeps the dialog from showing and becomes its ShowModal
    // result.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            message = box->GetMessage();
            return wxID_OK;  // answered without showing it
        }
        auto* typed = dynamic_cast<FernzugriffDlg*>(dialog);
        // Any other dialog is cancelled without being shown.
        if (!typed) return wxID_CANCEL;
        // The actions run once the modal loop has started, after up to 50 rounds of pumping until
        // the window is on screen; a dialog they leave open is cancelled, so the test cannot hang.
        dialog->CallAfter([this, typed] {
            for (int round = 0; round < 50 && !typed->IsShownOnScreen(); ++round) PumpEvents(10);
            actions(*typed);
            if (typed->IsModal()) typed->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(FernzugriffDlg&)> actions;
};
}  // namespace

TEST_F(FernzugriffTest, DialogShowsTheSettingsMasksPasswordsAndSavesOnOk) {
    Fernzugriff settings;
    settings.MqttPasswort = "alt";
    Driver driver([](FernzugriffDlg& d) {
        EXPECT_TRUE(d.m_mqttPasswort->HasFlag(wxTE_PASSWORD));
        EXPECT_TRUE(d.m_httpPasswort->HasFlag(wxTE_PASSWORD));
        EXPECT_EQ(d.m_mqttPort->GetValue(), "1883");
        EXPECT_EQ(d.m_mqttThema->GetValue(), "orvento");
        EXPECT_TRUE(d.m_homeAssistant->GetValue());
        EXPECT_FALSE(d.m_fernsteuerung->GetValue());
        TypeInto(d.m_mqttServer, "127.0.0.1");
        TypeInto(d.m_mqttPasswort, "neu");
        TypeInto(d.m_httpPort, "8080");
        // The open-network hint is hidden with the default address and appears once the address is
        // set to all interfaces while the HTTP password is empty.
        EXPECT_FALSE(d.m_offenHinweis->IsShown());
        // The whole home network without a password: the dialog says so, and still saves.
        TypeInto(d.m_httpAdresse, "0.0.0.0");
        EXPECT_TRUE(d.m_offenHinweis->IsShown());
        TypeInto(d.m_httpNamen, " pellumo.fritz.box ");
        // An unparsable port shows its hint but does not block OK; the saved MqttPort stays 1883.
        TypeInto(d.m_mqttPort, "port");
        EXPECT_TRUE(d.m_mqttPortHinweis->IsShown());
        SaveShot(d, "FernzugriffDlg");
        ClickOn(d.m_fernsteuerung);
        ClickOn(d.Button1);
    });
    // A true result means the file was saved and the settings passed in now equal what was
    // written.
    ASSERT_TRUE(EditFernzugriff(nullptr, settings));
    const Fernzugriff saved = Fernzugriff::Load();
    EXPECT_TRUE(saved == settings);
    EXPECT_EQ(saved.MqttServer, "127.0.0.1");
    EXPECT_EQ(saved.MqttPasswort, "neu");
    EXPECT_EQ(saved.MqttPort, 1883);  // "port" is no port: the old one stays
    EXPECT_EQ(saved.HttpPort, 8080);
    EXPECT_EQ(saved.HttpAdresse, "0.0.0.0");
    // Host names are saved without their surrounding blanks.
    EXPECT_EQ(saved.HttpNamen, "pellumo.fritz.box");
    EXPECT_EQ(saved.Fernsteuerung, 1);
    EXPECT_EQ(ModeOf("Fernzugriff.cfg"), 0600);
    // No message box was raised, even for the open network.
    EXPECT_TRUE(driver.message.empty());
}

TEST_F(FernzugriffTest, CancelKeepsTheFileAndAFailedSaveIsTold) {
    Fernzugriff settings;
    {
        Driver driver([](FernzugriffDlg& d) {
            TypeInto(d.m_mqttServer, "127.0.0.1");
            ClickOn(d.Button2);
        });
        // Cancel returns false, writes no file and leaves the settings unchanged although a server
        // was typed.
        EXPECT_FALSE(EditFernzugriff(nullptr, settings));
    }
    EXPECT_FALSE(FileExists("Fernzugriff.cfg"));
    EXPECT_EQ(settings.MqttServer, "");
    Driver driver([](FernzugriffDlg& d) {
        TypeInto(d.m_mqttServer, "127.0.0.1");
        ClickOn(d.Button1);
    });
    // The third argument names the file; a missing directory makes the save fail, a message box
    // names the path, and the settings stay unchanged.
    EXPECT_FALSE(EditFernzugriff(nullptr, settings, "fehlt/Fernzugriff.cfg"));
    EXPECT_NE(driver.message.Find("fehlt/Fernzugriff.cfg"), wxNOT_FOUND) << driver.message;
    EXPECT_EQ(settings.MqttServer, "");
}
