// The vehicle dialog: the catalogue file, the fields of one data set, and the buttons.
#include "Autoauswahl.h"
#include "Fahrzeugzeile.h"
#include "LOGClass.h"
#include "Globals.h"
#include "NumberText.h"
#include "Pictures.h"
#include "SaveFailure.h"
#include "TextFiles.h"
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

const long Autoauswahl::ID_STATICBITMAP1 = wxNewId();
const long Autoauswahl::ID_STATICTEXT1 = wxNewId();
const long Autoauswahl::ID_actFahrzeug = wxNewId();
const long Autoauswahl::ID_selCar = wxNewId();
const long Autoauswahl::ID_STATICTEXT2 = wxNewId();
const long Autoauswahl::ID_ID = wxNewId();
const long Autoauswahl::ID_STATICTEXT3 = wxNewId();
const long Autoauswahl::ID_Modell = wxNewId();
const long Autoauswahl::ID_STATICTEXT4 = wxNewId();
const long Autoauswahl::ID_Phasen = wxNewId();
const long Autoauswahl::ID_STATICTEXT5 = wxNewId();
const long Autoauswahl::ID_RFID = wxNewId();
const long Autoauswahl::ID_STATICTEXT6 = wxNewId();
const long Autoauswahl::ID_Reichweite = wxNewId();
const long Autoauswahl::ID_STATICTEXT9 = wxNewId();
const long Autoauswahl::ID_STATICTEXT10 = wxNewId();
const long Autoauswahl::ID_TEXTCTRL1 = wxNewId();
const long Autoauswahl::ID_STATICTEXT7 = wxNewId();
const long Autoauswahl::ID_maxLadedauer = wxNewId();
const long Autoauswahl::ID_STATICTEXT8 = wxNewId();
const long Autoauswahl::ID_Hinweis = wxNewId();
const long Autoauswahl::ID_Delete = wxNewId();
const long Autoauswahl::ID_neu = wxNewId();
const long Autoauswahl::ID_BUTTON1 = wxNewId();

namespace {
const char kCatalogueFile[] = "Fahrzeuge.cfg";
const char kBackgroundFile[] = "auto_background.bmp";

wxStaticText* Label(wxWindow* parent, long id, const wxString& text, int x, int y,
                    wxSize size = wxDefaultSize) {
    return new wxStaticText(parent, id, text, wxPoint(x, y), size, 0);
}

wxTextCtrl* Field(wxWindow* parent, long id, const wxString& text, int x, int y, wxSize size,
                  long style = 0) {
    return new wxTextCtrl(parent, id, text, wxPoint(x, y), size, style);
}

// Removes a "/" that came in by pasting, keeping the cursor where it was; ChangeValue raises
// no second text event.
void DropSlashes(wxTextCtrl* text) {
    wxString value = text->GetValue();
    if (value.Find('/') == wxNOT_FOUND) return;
    const long cursor = text->GetInsertionPoint();
    const long before = value.Left(cursor).Freq('/');
    value.Replace("/", "");
    text->ChangeValue(value);
    text->SetInsertionPoint(std::max(0L, cursor - before));
}

// Any picture format the toolkit recognises, scaled to the dialog; a missing or broken file
// leaves it empty (and says so in the error log).
wxBitmap Background() {
    wxImage picture = LoadPictureImage(kBackgroundFile);
    if (!picture.IsOk()) return wxBitmap();
    return wxBitmap(picture.Rescale(800, 480, wxIMAGE_QUALITY_HIGH));
}
}  // namespace

int ParseFahrzeuge(const std::string& bytes, Datensatz (&daten)[kMaxFahrzeuge],
                   std::vector<wxString>& ids) {
    const std::vector<wxString> lines = DecodeLines(bytes);
    if (lines.empty()) return -1;
    const int count = std::min<int>(lines.size(), kMaxFahrzeuge);
    for (int i = 0; i < count; ++i) {
        if (!Fahrzeugzeile(lines[i], daten[i])) return 0;
        ids.push_back(daten[i].ID);
    }
    return count - 1;
}

wxString FahrzeugLine(const Datensatz& d) {
    return d.ID + "/" + d.Modell + "/" + IntText(d.Phasen) + "/" + d.RfID + "/" +
           IntText(d.Reichweite) + "/" + IntText(d.Kapazitaet) + "/" + IntText(d.maxLadedauer) +
           "/";
}

Autoauswahl::Autoauswahl(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&) {
    Create(parent, id, _("Auto Auswahl und Einstellungen"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, _T("wxID_ANY"));
    SetClientSize(wxSize(800, 440));
    CreateControls();
    Center(wxBOTH);
    ConnectEvents();
}

void Autoauswahl::CreateControls() {
    // Created first so that it stays behind every other control.
    StaticBitmap1 = new wxStaticBitmap(this, ID_STATICBITMAP1, Background(), wxPoint(0, 0),
                                       wxSize(800, 480), 0, _T("ID_STATICBITMAP1"));
    StaticText1 = Label(this, ID_STATICTEXT1, _(L"aktuell gewählt:"), 16, 56);
    m_actFahrzeug = Label(this, ID_actFahrzeug, _("e-Golf 2017"), 128, 56, wxSize(216, 21));
    m_selAuto = new wxChoice(this, ID_selCar, wxPoint(32, 80), wxSize(168, 32), 0, nullptr, 0,
                             wxDefaultValidator, _T("ID_selCar"));
    StaticText2 = Label(this, ID_STATICTEXT2, _("ID:"), 328, 64);
    m_ID = Field(this, ID_ID, _("e-Golf 2017"), 352, 56, wxSize(232, 33), wxTE_PROCESS_ENTER);
    StaticText3 = Label(this, ID_STATICTEXT3, _("Modell:"), 296, 104);
    m_Modell = Field(this, ID_Modell, _("Text"), 352, 96, wxSize(232, 33));
    StaticText4 = Label(this, ID_STATICTEXT4, _("Anz. Phasen beim Laden:"), 168, 144);
    // 40 rather than 24 pixels wide: the toolkit's padding leaves a 24-pixel field no room to
    // show its digit; nothing sits to the right of it.
    m_Phasen = Field(this, ID_Phasen, _("1"), 352, 136, wxSize(40, 33), wxTE_CENTRE);
    StaticText5 = Label(this, ID_STATICTEXT5, _("RFID:"), 304, 184);
    m_RFID = Field(this, ID_RFID, _("Text"), 352, 176, wxSize(240, 33));
    StaticText6 = Label(this, ID_STATICTEXT6, _("Reichweite:"), 264, 224);
    m_Reichweite = Field(this, ID_Reichweite, _("Text"), 352, 216, wxSize(128, 33));
    StaticText9 = Label(this, ID_STATICTEXT9, _("km"), 488, 224);
    StaticText10 = Label(this, ID_STATICTEXT10, _(L"Akkukapazität"), 240, 264);
    m_kapazitaet = Field(this, ID_TEXTCTRL1, _("40"), 352, 256, wxDefaultSize);
    StaticText7 = Label(this, ID_STATICTEXT7, _("max. Ladedauer 0% -> 100%:"), 136, 304);
    m_maxLadedauer = Field(this, ID_maxLadedauer, _("Text"), 352, 296, wxSize(80, 33));
    StaticText8 = Label(this, ID_STATICTEXT8, _("Stunden"), 440, 304);
    m_Hinweis = Label(this, ID_Hinweis, wxEmptyString, 448, 24);
    m_delete = new wxButton(this, ID_Delete, _(L"LÖSCHEN"), wxPoint(184, 352), wxSize(104, 33));
    m_neuAnlegen =
        new wxButton(this, ID_neu, _("neu anlegen"), wxPoint(336, 352), wxSize(110, 33));
    m_speichern =
        new wxButton(this, ID_BUTTON1, _("speichern"), wxPoint(488, 352), wxSize(103, 33));
    ZurueckButton = new wxButton(this, wxID_CANCEL, _(L"Zurück"), wxPoint(264, 392));
    OkButton = new wxButton(this, wxID_OK, _("Ok"), wxPoint(424, 392));
}

void Autoauswahl::ConnectEvents() {
    m_speichern->Bind(wxEVT_BUTTON, &Autoauswahl::Onm_speichernClick, this);
    m_selAuto->Bind(wxEVT_CHOICE, &Autoauswahl::Onm_selAutoSelect, this);
    m_ID->Bind(wxEVT_TEXT, &Autoauswahl::Onm_IDText, this);
    m_ID->Bind(wxEVT_TEXT_ENTER, &Autoauswahl::Onm_IDText, this);
    m_neuAnlegen->Bind(wxEVT_BUTTON, &Autoauswahl::OnButton3Click, this);
    m_delete->Bind(wxEVT_BUTTON, &Autoauswahl::Onm_deleteClick, this);
    // The catalogue file separates its fields with "/" and knows no escape: a "/" in a text
    // would shift every later field of the line when it is read back.
    for (wxTextCtrl* text : {m_ID, m_Modell, m_RFID}) {
        text->Bind(wxEVT_CHAR, &Autoauswahl::OnTextFieldChar, this);
        if (text != m_ID) text->Bind(wxEVT_TEXT, &Autoauswahl::OnTextFieldText, this);
    }
}

// Swallows a typed "/".
void Autoauswahl::OnTextFieldChar(wxKeyEvent& event) {
    if (event.GetUnicodeKey() != '/') event.Skip();
}

void Autoauswahl::OnTextFieldText(wxCommandEvent& event) {
    event.Skip();
    if (auto* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject())) DropSlashes(text);
}

void Autoauswahl::OnInit() {
    m_selAuto->Clear();
    m_actFahrzeug->SetLabel(Fahrzeug);
    ReadCars();
    if (Fahrzeug == "unbekannt") {
        if (m_selAuto->GetCount() > 0) m_selAuto->SetSelection(0);
    } else {
        const int found = FindID(Fahrzeug);
        if (found >= 0) {
            m_selAuto->SetSelection(found);
            Gewaehlt = Daten[found];
        }
    }
    UpdateFields();
}

int Autoauswahl::ReadCars() {
    std::string bytes;
    if (!wxFileExists(kCatalogueFile) || !ReadWholeFile(kCatalogueFile, bytes)) return -1;
    std::vector<wxString> ids;
    const int result = ParseFahrzeuge(bytes, Daten, ids);
    if (result < 0) return result;
    // The list mirrors the catalogue exactly, also when the file is read a second time.
    m_selAuto->Clear();
    for (const wxString& id : ids) m_selAuto->Append(id);
    return result;
}

int Autoauswahl::WriteCars() {
    std::vector<wxString> lines;
    const int count = std::min<int>(m_selAuto->GetCount(), kMaxFahrzeuge);
    for (int i = 0; i < count; ++i) lines.push_back(FahrzeugLine(Daten[i]));
    // A failed write leaves the old file whole; the catalogue in memory keeps the change. Each
    // write follows a button the user pressed, so the user hears of a failure at once.
    if (!RewriteWholeFile(kCatalogueFile, EncodeLines(lines)))
        ShowSaveFailure(this, kCatalogueFile);
    return 1;
}

void Autoauswahl::UpdateFields() {
    const Datensatz& d = Gewaehlt;
    m_ID->SetValue(d.ID);
    m_Modell->SetValue(d.Modell);
    m_Phasen->SetValue(IntText(d.Phasen));
    m_RFID->SetValue(d.RfID);
    m_Reichweite->SetValue(IntText(d.Reichweite));
    m_kapazitaet->SetValue(IntText(d.Kapazitaet));
    m_maxLadedauer->SetValue(IntText(d.maxLadedauer));
}

void Autoauswahl::GetFields() {
    Datensatz& d = Gewaehlt;
    d.ID = m_ID->GetValue();
    d.Modell = m_Modell->GetValue();
    d.Phasen = LeadingDouble(m_Phasen->GetValue());
    d.RfID = m_RFID->GetValue();
    d.Kapazitaet = LeadingDouble(m_kapazitaet->GetValue());
    d.Reichweite = LeadingDouble(m_Reichweite->GetValue());
    d.maxLadedauer = LeadingDouble(m_maxLadedauer->GetValue());
}

int Autoauswahl::FindID(const wxString& id) const {
    const int count = std::min<int>(m_selAuto->GetCount(), kMaxFahrzeuge);
    for (int i = 0; i < count; ++i)
        if (Daten[i].ID == id) return i;
    return -1;
}

bool Autoauswahl::IDIsBlank() const {
    for (wxUniChar c : m_ID->GetValue())
        if (!wxIsspace(c)) return false;
    return true;
}

bool Autoauswahl::AppendAuto() {
    const int n = m_selAuto->GetCount();
    if (n >= kMaxFahrzeuge) return false;
    Daten[n] = Gewaehlt;
    m_selAuto->Append(Gewaehlt.ID);
    return true;
}

void Autoauswahl::EnableButtons(bool speichern, bool loeschen, bool neu, bool ok) {
    m_speichern->Enable(speichern);
    m_delete->Enable(loeschen);
    m_neuAnlegen->Enable(neu);
    OkButton->Enable(ok);
}

void Autoauswahl::Onm_IDText(wxCommandEvent&) {
    DropSlashes(m_ID);
    if (IDIsBlank()) {
        m_Hinweis->SetLabel(_("ID darf nicht leer sein"));
        EnableButtons(false, false, false, false);
    } else if (FindID(m_ID->GetValue()) >= 0) {
        m_Hinweis->SetLabel(_("ID bereits vergeben"));
        EnableButtons(true, true, false, true);
    } else {
        m_Hinweis->SetLabel(wxEmptyString);
        EnableButtons(true, false, true, true);
    }
}

void Autoauswahl::Onm_selAutoSelect(wxCommandEvent&) {
    const int s = m_selAuto->GetSelection();
    if (s < 0 || s >= kMaxFahrzeuge) return;
    Gewaehlt = Daten[s];
    UpdateFields();
}

void Autoauswahl::OnButton3Click(wxCommandEvent&) {
    if (IDIsBlank()) {
        m_Hinweis->SetLabel(_("ID darf nicht leer sein"));
        return;
    }
    if (FindID(m_ID->GetValue()) >= 0) {
        m_Hinweis->SetLabel(_("ID bereits vergeben"));
        return;
    }
    m_Hinweis->SetLabel(wxEmptyString);
    if (m_selAuto->GetCount() >= static_cast<unsigned>(kMaxFahrzeuge)) return;
    GetFields();
    AppendAuto();
    WriteCars();
}

void Autoauswahl::Onm_speichernClick(wxCommandEvent&) {
    GetFields();
    if (IDIsBlank()) {
        m_Hinweis->SetLabel(_("ID darf nicht leer sein"));
    } else {
        const int found = FindID(Gewaehlt.ID);
        if (found >= 0)
            Daten[found] = Gewaehlt;
        else
            AppendAuto();  // a full catalogue takes nothing more
        WriteCars();
    }
    GetFields();
}

void Autoauswahl::Onm_deleteClick(wxCommandEvent& event) {
    // Removes the vehicle the user sees named in the ID field, whatever the list shows selected:
    // the hint "ID bereits vergeben" that enables this button speaks of that vehicle.
    if (IDIsBlank()) return;
    const int r = FindID(m_ID->GetValue());
    const int n = std::min<int>(m_selAuto->GetCount(), kMaxFahrzeuge);
    if (r < 0 || r >= n) return;
    const int s = m_selAuto->GetSelection();
    for (int i = r; i + 1 < n; ++i) Daten[i] = Daten[i + 1];
    m_selAuto->Delete(r);
    // The entry before a removed selected one is selected; another selection stays on its
    // vehicle.
    if (s == r) m_selAuto->SetSelection(r > 0 ? r - 1 : wxNOT_FOUND);
    else m_selAuto->SetSelection(s > r ? s - 1 : s);
    WriteCars();
    Onm_IDText(event);  // the ID is free now: hint and buttons follow
}
