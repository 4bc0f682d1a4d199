// The remote access setup dialog: controls, presetting, hints and saving.
#include "FernzugriffDlg.h"
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {
// Source texts are UTF-8, so umlauts convert correctly before the translation lookup.
wxString Text(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

// A heading in a larger font, sized for that font so that it is shown whole.
wxStaticText* Heading(wxWindow* parent, const char* text, int x, int y, int points) {
    auto* label = new wxStaticText(parent, wxID_ANY, Text(text), wxPoint(x, y));
    // The label was sized for the default font when created; GetTextExtent now measures with the
    // larger one.
    label->SetFont(wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                          false, _T("Sans")));
    label->SetSize(label->GetTextExtent(label->GetLabel()));
    return label;
}

// Blanks around the number are ignored: " 8080 " passes, "8x" does not.
bool WholeNumber(const wxString& text, long& value) {
    return wxString(text).Trim(true).Trim(false).ToLong(&value);
}

bool IsLoopback(const wxString& adresse) {
    const wxString a = wxString(adresse).Trim(true).Trim(false);
    return a.StartsWith("127.") || a == "::1" || a == "localhost";
}
}  // namespace

bool KeinPort(const wxString& text, bool nullErlaubt) {
    long value = 0;
    if (!WholeNumber(text, value)) return true;
    // An empty field or "70000" is no port; "0" is one only where nullErlaubt is set, so it passes
    // for the page but not for the broker.
    return value > 65535 || value < 0 || (value == 0 && !nullErlaubt);
}

bool OffenOhnePasswort(const wxString& port, const wxString& adresse, const wxString& passwort) {
    long value = 0;
    return WholeNumber(port, value) && value > 0 && !IsLoopback(adresse) && passwort.empty();
}

FernzugriffDlg::FernzugriffDlg(wxWindow* parent, wxWindowID id) {
    Create(parent, id, Text("Setup Fernzugriff"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, _T("id"));
    // The controls sit at fixed positions, so the client area is fixed to hold them.
    SetClientSize(wxSize(800, 440));
    CreateControls();
}

wxTextCtrl* FernzugriffDlg::Row(const char* label, int x, int y, int width, long style) {
    auto* field = new wxTextCtrl(this, wxID_ANY, "", wxPoint(x, y), wxSize(width, 24), style);
    // The label ends a few pixels left of its field, as in the other setup dialogs.
    auto* text = new wxStaticText(this, wxID_ANY, Text(label), wxPoint(0, y + 4));
    text->Move(x - 8 - text->GetSize().x, y + 4);
    // Every keystroke in any field refreshes the hints.
    field->Bind(wxEVT_TEXT, &FernzugriffDlg::OnText, this);
    return field;
}

wxStaticText* FernzugriffDlg::Hint(wxTextCtrl* field, const char* text) {
    const wxRect at = field->GetRect();
    // Placed 9 px right of its field; it stays hidden until UpdateHints shows it.
    auto* hint = new wxStaticText(this, wxID_ANY, Text(text), wxPoint(at.GetRight() + 9, at.y + 4));
    hint->SetForegroundColour(*wxRED);
    hint->Hide();
    return hint;
}

void FernzugriffDlg::CreateControls() {
    Heading(this, "Fernzugriff", 128, 8, 20);
    Heading(this, "MQTT (Smartphone, Hausautomation)", 40, 52, 14);
    m_mqttServer = Row("Broker (leer = aus):", 200, 84, 200);
    m_mqttPort = Row("Port:", 480, 84, 64);
    m_mqttBenutzer = Row("Benutzer:", 200, 112, 200);
    m_mqttPasswort = Row("Passwort:", 480, 112, 200, wxTE_PASSWORD);
    m_mqttThema = Row("Thema:", 200, 140, 200);
    m_homeAssistant = new wxCheckBox(this, wxID_ANY, Text("Home Assistant Discovery"),
                                     wxPoint(200, 172));
    m_fernsteuerung = new wxCheckBox(this, wxID_ANY,
                                     Text("Fernsteuerung erlauben (Modus und Ladestrom)"),
                                     wxPoint(200, 196));
    Heading(this, "Statusseite im Browser", 40, 232, 14);
    m_httpPort = Row("Port (0 = aus):", 200, 264, 64);
    m_httpAdresse = Row("Adresse:", 480, 264, 120);
    m_httpPasswort = Row("Passwort:", 200, 292, 200, wxTE_PASSWORD);
    m_httpNamen = Row("Namen im Netz:", 200, 320, 280);
    new wxStaticText(this, wxID_ANY,
                     Text("127.0.0.1: nur dieser Rechner; 0.0.0.0: das ganze Heimnetz"),
                     wxPoint(200, 350));
    // Created after the rows, since each reads its field's position.
    m_mqttPortHinweis = Hint(m_mqttPort, "kein Port");
    m_httpPortHinweis = Hint(m_httpPort, "kein Port");
    m_offenHinweis = Hint(m_httpPasswort, "im Heimnetz offen: Passwort setzen!");
    // The standard ids make ShowModal end with wxID_OK or wxID_CANCEL without handlers of its own.
    Button1 = new wxButton(this, wxID_OK, Text("Ok"), wxPoint(192, 384));
    Button2 = new wxButton(this, wxID_CANCEL, Text("CANCEL"), wxPoint(304, 384));
}

void FernzugriffDlg::OnText(wxCommandEvent& event) {
    UpdateHints();
    // Lets the event go on to any other handler of the text change.
    event.Skip();
}

void FernzugriffDlg::UpdateHints() {
    m_mqttPortHinweis->Show(KeinPort(m_mqttPort->GetValue(), false));
    m_httpPortHinweis->Show(KeinPort(m_httpPort->GetValue(), true));
    m_offenHinweis->Show(OffenOhnePasswort(m_httpPort->GetValue(), m_httpAdresse->GetValue(),
                                           m_httpPasswort->GetValue()));
}

void FernzugriffDlg::OnInit(const Fernzugriff& s) {
    // Kept so that Values can fall back to these settings for a field that holds no valid number.
    preset = s;
    // ChangeValue sends no text event, so the hints are updated once at the end instead of after
    // each field.
    m_mqttServer->ChangeValue(s.MqttServer);
    m_mqttPort->ChangeValue(wxString::Format("%d", s.MqttPort));
    m_mqttBenutzer->ChangeValue(s.MqttBenutzer);
    m_mqttPasswort->ChangeValue(s.MqttPasswort);
    m_mqttThema->ChangeValue(s.MqttThema);
    m_homeAssistant->SetValue(s.HomeAssistant != 0);
    m_fernsteuerung->SetValue(s.Fernsteuerung != 0);
    m_httpPort->ChangeValue(wxString::Format("%d", s.HttpPort));
    m_httpAdresse->ChangeValue(s.HttpAdresse);
    m_httpPasswort->ChangeValue(s.HttpPasswort);
    m_httpNamen->ChangeValue(s.HttpNamen);
    UpdateHints();
}

Fernzugriff FernzugriffDlg::Values() const {
    Fernzugriff s = preset;
    s.MqttServer = wxString(m_mqttServer->GetValue()).Trim(true).Trim(false);
    // A port that is no port keeps the preset: "abc" leaves 1883 as it was.
    if (!KeinPort(m_mqttPort->GetValue(), false)) s.MqttPort = wxAtoi(m_mqttPort->GetValue());
    // User and passwords are taken untrimmed, since a password may begin or end with a blank.
    s.MqttBenutzer = m_mqttBenutzer->GetValue();
    s.MqttPasswort = m_mqttPasswort->GetValue();
    s.MqttThema = wxString(m_mqttThema->GetValue()).Trim(true).Trim(false);
    // An empty topic falls back to the struct's default.
    if (s.MqttThema.empty()) s.MqttThema = Fernzugriff().MqttThema;
    s.HomeAssistant = m_homeAssistant->GetValue() ? 1 : 0;
    s.Fernsteuerung = m_fernsteuerung->GetValue() ? 1 : 0;
    if (!KeinPort(m_httpPort->GetValue(), true)) s.HttpPort = wxAtoi(m_httpPort->GetValue());
    s.HttpAdresse = wxString(m_httpAdresse->GetValue()).Trim(true).Trim(false);
    s.HttpPasswort = m_httpPasswort->GetValue();
    s.HttpNamen = wxString(m_httpNamen->GetValue()).Trim(true).Trim(false);
    return s;
}

bool EditFernzugriff(wxWindow* parent, Fernzugriff& settings, const wxString& path) {
    FernzugriffDlg dialog(parent);
    dialog.OnInit(settings);
    // Cancel leaves the file and the settings untouched.
    if (dialog.ShowModal() != wxID_OK) return false;
    const Fernzugriff values = dialog.Values();
    if (!values.Save(path)) {
        wxMessageBox(Text("Die Einstellungen konnten nicht in ") + path +
                         Text(" gespeichert werden."),
                     Text("Fernzugriff"), wxOK | wxICON_ERROR, parent);
        return false;
    }
    // The caller's settings change only after the file was written.
    settings = values;
    return true;
}
