// The hardware setup dialog: controls, presetting from the configuration, storage coupling.
#include "SetupDlg.h"
#include "OrventoFrame.h"
#include <algorithm>
#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/tokenzr.h>

// Each ID is drawn from wxNewId during static initialisation, so the numbers can differ between
// runs; only the member names tie controls to the configuration.
const long SetupDlg::ID_STATICTEXT1 = wxNewId();
const long SetupDlg::ID_SetupWechselrichter = wxNewId();
const long SetupDlg::ID_STATICTEXT4 = wxNewId();
const long SetupDlg::ID_SetupWechselrichterIp = wxNewId();
const long SetupDlg::ID_STATICTEXT3 = wxNewId();
const long SetupDlg::ID_SetupWallbox = wxNewId();
const long SetupDlg::ID_STATICTEXT6 = wxNewId();
const long SetupDlg::ID_TEXTCTRL3 = wxNewId();
const long SetupDlg::ID_STATICTEXT7 = wxNewId();
const long SetupDlg::ID_SetupSolarzaehler = wxNewId();
const long SetupDlg::ID_STATICTEXT10 = wxNewId();
const long SetupDlg::ID_SetupSolarzaehlerIp = wxNewId();
const long SetupDlg::ID_STATICTEXT8 = wxNewId();
const long SetupDlg::ID_SetupHauszaehler = wxNewId();
const long SetupDlg::ID_STATICTEXT11 = wxNewId();
const long SetupDlg::ID_SetupHauszaehlerIp = wxNewId();
const long SetupDlg::ID_STATICTEXT9 = wxNewId();
const long SetupDlg::ID_SetupNetzzaehler = wxNewId();
const long SetupDlg::ID_STATICTEXT12 = wxNewId();
const long SetupDlg::ID_SetupNetzzaehlerIp = wxNewId();
const long SetupDlg::ID_STATICTEXT5 = wxNewId();
const long SetupDlg::ID_SetupWallboxZaehler = wxNewId();
const long SetupDlg::ID_STATICTEXT2 = wxNewId();
const long SetupDlg::ID_SetupWallboxzaehlerIp = wxNewId();

namespace {
const char kPresetAddress[] = "192.168.002.255";

// Labels and entries are written in UTF-8 and then translated; a choice's stored value is this
// translated text, so SelectStored and the S10 check compare against the same form.
wxString Text(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

wxArrayString Entries(std::initializer_list<const char*> names) {
    wxArrayString entries;
    for (const char* name : names) entries.Add(Text(name));
    return entries;
}

// Every label gets the same window name; controls are told apart by id and member, not by name.
wxStaticText* Label(wxWindow* parent, long id, const char* text, int x, int y) {
    return new wxStaticText(parent, id, Text(text), wxPoint(x, y), wxDefaultSize, 0,
                            _T("ID_STATICTEXT"));
}

wxChoice* Choice(wxWindow* parent, long id, const wxArrayString& entries, int x, int y) {
    // Choices start 176 wide, the minimum FitChoices keeps; from x 136 that plus a 16 gap reaches
    // 328, leaving 32 before the address column at 360.
    return new wxChoice(parent, id, wxPoint(x, y), wxSize(176, 32), entries, 0,
                        wxDefaultValidator, _T("ID_CHOICE"));
}

// Selects the entry that equals the stored name; an unknown or empty name leaves none selected.
void SelectStored(wxChoice* choice, const wxString& name) {
    // FindString matches case-sensitively and returns wxNOT_FOUND (-1) on a miss, which
    // SetSelection takes as clearing the selection.
    choice->SetSelection(choice->FindString(name, true));
}
}  // namespace

bool IstIpAdresse(const wxString& text) {
    // wxTOKEN_RET_EMPTY_ALL keeps empty tokens, so "1..2.3" or "1.2.3." yields four parts, one
    // empty, which fails the check below instead of being dropped.
    const wxArrayString parts = wxStringTokenize(text, _T("."), wxTOKEN_RET_EMPTY_ALL);
    if (parts.size() != 4) return false;
    for (const wxString& part : parts) {
        // Three characters at most keeps ToLong within range; "0" alone is allowed, "00" and "012"
        // are not.
        if (part.empty() || part.length() > 3) return false;
        if (part.length() > 1 && part[0] == '0') return false;
        // Only ASCII digits pass, which rejects signs and blanks that ToLong, like strtol, would
        // accept.
        for (wxUniChar c : part)
            if (c < '0' || c > '9') return false;
        long value = 0;
        // Example: "256" passes the digit checks and is rejected here.
        if (!part.ToLong(&value) || value > 255) return false;
    }
    return true;
}

SetupDlg::SetupDlg(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, _T("wxID_ANY"));
    SetClientSize(wxSize(800, 440));
    // Controls must exist before FitChoices measures them, and FitChoices may widen the client
    // size just set.
    CreateControls();
    FitChoices();
    Connect(ID_SetupWechselrichter, wxEVT_COMMAND_CHOICE_SELECTED,
            wxCommandEventHandler(SetupDlg::Onm_SetupWechselrichterSelect));
    // OnInit runs when the dialog is initialised for showing, after the constructor has built
    // every control it fills.
    Connect(wxID_ANY, wxEVT_INIT_DIALOG, wxInitDialogEventHandler(SetupDlg::OnInit));
}

void SetupDlg::CreateControls() {
    const wxArrayString speicher = Entries({"Nicht vorhanden", "S10 E3DC"});
    StaticText1 = Label(this, ID_STATICTEXT1, "Wechselrichter", 16, 24);
    m_SetupWechselrichter = Choice(this, ID_SetupWechselrichter, speicher, 136, 16);
    StaticText4 = Label(this, ID_STATICTEXT4, "Ip-Adresse", 360, 24);
    // Slots 0 to 5 index addresses; each address field is created together with its hint beside
    // it.
    m_SetupWechselrichterIp = AddAddress(0, ID_SetupWechselrichterIp, 464, 24);
    StaticText3 = Label(this, ID_STATICTEXT3, "Wallbox", 16, 64);
    m_SetupWallbox = Choice(this, ID_SetupWallbox,
                            Entries({"Nicht vorhanden", "KEBA P30", "Phoenix Contact IEC61851-1"}),
                            136, 64);
    StaticText6 = Label(this, ID_STATICTEXT6, "Ip-Adresse", 360, 64);
    // The wallbox address uses ID_TEXTCTRL3; Exchange finds it by member name, not by id.
    m_SetupWallboxIp = AddAddress(1, ID_TEXTCTRL3, 464, 64);
    StaticText7 = Label(this, ID_STATICTEXT7, "Solarzähler", 16, 104);
    m_SetupSolarzaehler = Choice(this, ID_SetupSolarzaehler, speicher, 136, 104);
    StaticText10 = Label(this, ID_STATICTEXT10, "Ip-Adresse", 360, 104);
    m_SetupSolarzaehlerIp = AddAddress(2, ID_SetupSolarzaehlerIp, 464, 104);
    StaticText8 = Label(this, ID_STATICTEXT8, "Hauszähler", 16, 144);
    m_SetupHauszaehler = Choice(this, ID_SetupHauszaehler, speicher, 136, 144);
    StaticText11 = Label(this, ID_STATICTEXT11, "Ip-Adresse", 360, 152);
    m_SetupHauszaehlerIp = AddAddress(3, ID_SetupHauszaehlerIp, 464, 152);
    StaticText9 = Label(this, ID_STATICTEXT9, "Netzzähler", 16, 184);
    m_SetupNetzzaehler = Choice(this, ID_SetupNetzzaehler, speicher, 136, 184);
    StaticText12 = Label(this, ID_STATICTEXT12, "Ip-Adresse", 360, 192);
    m_SetupNetzzaehlerIp = AddAddress(4, ID_SetupNetzzaehlerIp, 464, 192);
    StaticText5 = Label(this, ID_STATICTEXT5, "WallboxZähler", 16, 224);
    m_SetupWallboxZaehler = Choice(
        this, ID_SetupWallboxZaehler,
        Entries({"Nicht vorhanden", "S10 E3DC", "KEBA P30", "Phoenix Contact IEC61851-1"}), 136,
        224);
    StaticText2 = Label(this, ID_STATICTEXT2, "Ip-Adresse", 360, 232);
    m_SetupWallboxzaehlerIp = AddAddress(5, ID_SetupWallboxzaehlerIp, 464, 232);
    Button1 = new wxButton(this, wxID_OK, Text("Ok"), wxPoint(424, 264));
    Button2 = new wxButton(this, wxID_CANCEL, Text("CANCEL"), wxPoint(536, 264));
}

void SetupDlg::FitChoices() {
    // The longest device name must be readable in full, so the choices grow to it and the
    // address column moves right by what they need beyond their room.
    wxChoice* const choices[] = {m_SetupWechselrichter, m_SetupWallbox, m_SetupSolarzaehler,
                                 m_SetupHauszaehler, m_SetupNetzzaehler, m_SetupWallboxZaehler};
    int widest = 176;
    for (wxChoice* choice : choices) widest = std::max(widest, choice->GetBestSize().x);
    for (wxChoice* choice : choices) choice->SetSize(widest, 32);
    // Example: if the widest choice is 260, 136+260+16-360 gives 52, so everything from x 360 on
    // moves 52 right; at the minimum 176 the result is negative and nothing moves.
    const int shift = std::max(0, 136 + widest + 16 - 360);
    int right = 800;
    for (wxWindow* child : GetChildren()) {
        const wxPoint at = child->GetPosition();
        // The first-column labels and choices start below 360, so only the address labels, fields,
        // hints and the two buttons shift.
        if (at.x >= 360) child->Move(at.x + shift, at.y);
        // right follows the rightmost child plus an 8-pixel margin and never drops below the
        // original 800.
        right = std::max(right, child->GetRect().GetRight() + 8);
    }
    SetClientSize(wxSize(right, 440));
}

wxTextCtrl* SetupDlg::AddAddress(int slot, long id, int x, int y) {
    wxTextCtrl* field = new wxTextCtrl(this, id, kPresetAddress, wxPoint(x, y), wxSize(144, 24),
                                       0, wxDefaultValidator, _T("ID_TEXTCTRL"));
    wxStaticText* hint = new wxStaticText(this, wxID_ANY, Text("keine IPv4-Adresse?"),
                                          wxPoint(x + 152, y + 4));
    hint->SetForegroundColour(*wxRED);
    addresses[slot] = {field, hint};
    // Bound per field, so each keystroke in any address rechecks all six hints.
    field->Bind(wxEVT_TEXT, &SetupDlg::OnAddressText, this);
    // The hint's first state follows the preset text exactly as OnAddressText would judge it,
    // before any typing.
    hint->Show(!IstIpAdresse(kPresetAddress));
    return field;
}

void SetupDlg::OnAddressText(wxCommandEvent& event) {
    UpdateAddressHints();
    // Skip lets the text control's own handling of the event continue.
    event.Skip();
}

void SetupDlg::UpdateAddressHints() {
    // Slots still zero from the initialiser of addresses, before AddAddress fills them, are
    // skipped.
    for (const AddressField& a : addresses)
        if (a.field && a.hint) a.hint->Show(!IstIpAdresse(a.field->GetValue()));
}

wxStaticText* SetupDlg::AddressHint(const wxTextCtrl* field) const {
    for (const AddressField& a : addresses)
        if (a.field == field) return a.hint;
    // A field not made by AddAddress has no hint.
    return nullptr;
}

void SetupDlg::OnInit(wxInitDialogEvent& event) {
    // Without a loaded "Config.cfg" the dialog stays as built: no selection, preset addresses.
    const OrventoFrame::CONFIG& c = OrventoFrame::config;
    if (c.status) {
        // A stored name that no entry matches leaves that choice empty rather than falling back to
        // the first entry.
        SelectStored(m_SetupWechselrichter, c.S_Wechselrichter);
        SelectStored(m_SetupWallbox, c.S_Wallbox);
        SelectStored(m_SetupSolarzaehler, c.S_Solarzaehler);
        SelectStored(m_SetupWallboxZaehler, c.S_Wallboxzaehler);
        SelectStored(m_SetupNetzzaehler, c.S_Netzzaehler);
        SelectStored(m_SetupHauszaehler, c.S_Hauszaehler);
        m_SetupWechselrichterIp->ChangeValue(c.S_WechselrichterIp);
        m_SetupWallboxIp->ChangeValue(c.S_WallboxIp);
        m_SetupSolarzaehlerIp->ChangeValue(c.S_SolarzaehlerIp);
        m_SetupWallboxzaehlerIp->ChangeValue(c.S_WallboxzaehlerIp);
        m_SetupNetzzaehlerIp->ChangeValue(c.S_NetzzaehlerIp);
        m_SetupHauszaehlerIp->ChangeValue(c.S_HauszaehlerIp);
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so the hints are brought up to date
        // here once all six fields are set.
        UpdateAddressHints();
    }
    event.Skip();
}

void SetupDlg::Onm_SetupWechselrichterSelect(wxCommandEvent& event) {
    // The storage system also measures solar, house and grid power.
    const wxString s10 = Text("S10 E3DC");
    // Only a user's pick fires this; the SetStringSelection calls below send no selection events,
    // and picking anything else later leaves the three meters as they were.
    if (m_SetupWechselrichter->GetStringSelection() == s10) {
        m_SetupSolarzaehler->SetStringSelection(s10);
        m_SetupHauszaehler->SetStringSelection(s10);
        m_SetupNetzzaehler->SetStringSelection(s10);
    }
    event.Skip();
}

wxString SetupDlg::Exchange(const wxString& name) const {
    const struct {
        const char* name;
        wxChoice* choice;
        wxTextCtrl* field;
    } table[] = {
        {"m_SetupWechselrichter", m_SetupWechselrichter, nullptr},
        {"m_SetupSolarzaehler", m_SetupSolarzaehler, nullptr},
        {"m_SetupHauszaehler", m_SetupHauszaehler, nullptr},
        {"m_SetupNetzzaehler", m_SetupNetzzaehler, nullptr},
        {"m_SetupWallbox", m_SetupWallbox, nullptr},
        {"m_SetupWallboxzaehler", m_SetupWallboxZaehler, nullptr},
        {"m_SetupWechselrichterIp", nullptr, m_SetupWechselrichterIp},
        {"m_SetupSolarzaehlerIp", nullptr, m_SetupSolarzaehlerIp},
        {"m_SetupHauszaehlerIp", nullptr, m_SetupHauszaehlerIp},
        {"m_SetupNetzzaehlerIp", nullptr, m_SetupNetzzaehlerIp},
        {"m_SetupWallboxIp", nullptr, m_SetupWallboxIp},
        {"m_SetupWallboxzaehlerIp", nullptr, m_SetupWallboxzaehlerIp},
    };
    // Linear search by exact member name; choices give the selected entry's text, empty when none
    // is selected, and fields their raw text, whether hinted or not.
    for (const auto& row : table) {
        if (name != row.name) continue;
        // Each row has exactly one of choice or field set, so this picks the one present.
        return row.choice ? row.choice->GetStringSelection() : row.field->GetValue();
    }
    // An unknown name, such as a misspelt key from a caller, returns empty.
    return wxEmptyString;
}
