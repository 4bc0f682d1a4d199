// Device facade: dispatch of every read by device name, and the station command vocabulary.
#include "NET.h"
#include "Globals.h"
#include "NumberText.h"
#include "PHOENIX1.h"
#include "PlantPort.h"
#include "S10E3DC.h"

std::function<int32_t(const wxString&)> NET::commandHook;
PlantPort* NET::plant = nullptr;

namespace {
// Wide, so that comparing a configured name with them converts nothing: a simulated run asks
// the facade many thousand times a second.
const wchar_t* const kNone = L"Nicht vorhanden";
const wchar_t* const kS10 = L"S10 E3DC";
const wchar_t* const kKeba = L"KEBA P30";
const wchar_t* const kPhoenix = L"Phoenix Contact IEC61851-1";

// The tag the program shows the station with every start and stop.
const char* const kRfidTag = "6de9e5a97615663795";

// One reader for the whole run: its error count throttles the error log across cycles.
S10E3DC& StorageReader() {
    static S10E3DC reader;
    return reader;
}

// Marks the phases in use: the controller's client counts a phase above 1000 mA as charging.
void PresetPhoenixPhases() {
    WallboxV.Spannung1 = WallboxV.Spannung2 = WallboxV.Spannung3 = 230.0;
    WallboxV.Strom1 = 1001.0;
    if (Auto.Daten.Phasen > 1) WallboxV.Strom2 = 1001.0;
    if (Auto.Daten.Phasen > 2) WallboxV.Strom3 = 1001.0;
}
}  // namespace

int32_t NET::ReadStorage(const wxString& device, const wxString& ip, const char* registerText,
                         PlantRole role) {
    if (device == kNone) return -10;
    if (device == kS10)
        return plant ? plant->Read(role) : StorageReader().ReadRegister(ip, registerText);
    return -1;
}

int32_t NET::ReadSolar(wxString device, wxString ip) {
    return ReadStorage(device, ip, "40068", PlantRole::Solar);
}
int32_t NET::ReadHaus(wxString device, wxString ip) {
    return ReadStorage(device, ip, "40072", PlantRole::Haus);
}
int32_t NET::ReadSpeicher(wxString device, wxString ip) {
    return ReadStorage(device, ip, "40070", PlantRole::Speicher);
}
int32_t NET::ReadNetz(wxString device, wxString ip) {
    return ReadStorage(device, ip, "40074", PlantRole::Netz);
}

int32_t NET::ReadWallbox(wxString device, wxString ip) {
    if (device == kS10)
        return plant ? plant->Read(PlantRole::Solar) : StorageReader().ReadRegister(ip, "40068");
    if (device == kKeba) {
        WallboxV.Status = plant ? plant->Read(PlantRole::Wallbox) : P30.ReadRegister(ip);
        return WallboxV.Status;
    }
    if (device == kPhoenix) {
        PresetPhoenixPhases();
        if (plant) {
            WallboxV.Status = plant->Read(PlantRole::Wallbox);
        } else {
            PHOENIX1 controller;
            WallboxV.Status = controller.ReadRegister(ip);
        }
        return WallboxV.Status;
    }
    return -10;  // "Nicht vorhanden" and any unknown name
}

bool NET::StationZaehltEnergie() { return Anlagenkonfig.S_Wallbox != kPhoenix; }

wxString NET::KebaCommand(const wxString& cmd) {
    wxString rest;
    if (cmd == "enable") return "ena 1";
    if (cmd == "disable") return "ena 0";
    if (cmd.StartsWith("failsafe")) {
        return "failsafe " + IntText(Regelung.failsafeTimeout) + " " +
               IntText(Regelung.failsafeStrom) + " " + " 0";
    }
    // The rest keeps its leading blank, so "freigeben 6000" goes out with two blanks.
    if (cmd.StartsWith("Anzeige", &rest)) return "display 0 1 300 0 " + rest;
    // The non-permanent release the station's guide recommends, taken 1 s after it arrives.
    if (cmd.StartsWith("freigeben", &rest)) return "currtime " + rest.Strip(wxString::both) + " 1";
    if (cmd.StartsWith("Start")) return wxString("start ") + kRfidTag;
    if (cmd.StartsWith("Stop")) return wxString("stop ") + kRfidTag;
    return "";
}

int32_t NET::KebaAnswerCode(const wxString& answer) { return KEBAP30::AnswerCode(answer); }

int32_t NET::SendCMDWallbox(wxString cmd) { return SendToStation(cmd, false); }

int32_t NET::SendCMDWallboxAlways(wxString cmd) { return SendToStation(cmd, true); }

int32_t NET::SendToStation(const wxString& cmd, bool always) {
    if (commandHook && !plant) return commandHook(cmd);
    const wxString& device = Anlagenkonfig.S_Wallbox;
    const wxString& ip = Anlagenkonfig.S_WallboxIp;
    if (device == kNone) return -10;
    if (device == kKeba) {
        if (plant) return plant->Command(cmd);
        return P30.Command(ip, KebaCommand(cmd), always);
    }
    if (device == kPhoenix) {
        if (cmd == L"enable" || cmd == L"disable" || cmd.StartsWith(L"freigeben")) {
            if (plant) return plant->Command(cmd);
            PHOENIX1 controller;
            return controller.WriteRegister(ip, cmd);
        }
    }
    return -9;  // "S10 E3DC", commands the controller has no use for, unknown devices
}
