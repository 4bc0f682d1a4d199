// A choice sent from a phone or home automation: the mode or a charging current limit.
#pragma once
#include <optional>
#include <string>
#include <wx/string.h>

// What a valid set message asks the control for; applied at its next run like the window's
// mode button or slider.
struct RemoteCommand {
    enum class Kind { Modus, Ladestrom };
    Kind kind = Kind::Modus;
    bool nurSonne = true;  // Kind::Modus: true for "sonne", false for "direkt"
    int strom = 0;         // Kind::Ladestrom: mA as sent, 1…100000
    std::string quelle;    // where it came from, for the log: "MQTT", "Statusseite 192.168.1.7"

    // The Event.log text with the value the control applied (for a current: the clamped one):
    // "Fernsteuerung über MQTT: Modus direkt", "... über MQTT: Ladestrom 10000 mA".
    wxString LogText(int angewendeterStrom) const;

    // The current the control applies: the sent one within 6000…maxLadeStrom (a maximum below
    // 6000 leaves 6000, the least a station charges with).
    static int ClampCurrent(int mA, int maxLadeStrom);

    // The payload of "<Thema>/loadpoint/mode/set": "sonne" or "direkt" in any case, surrounding
    // blanks ignored; nothing for anything else.
    static std::optional<RemoteCommand> ParseMode(const std::string& payload);
    // The payload of "<Thema>/loadpoint/maxCurrent/set": a whole number of mA above 0 and at
    // most 100000, surrounding blanks ignored; nothing for anything else (a fraction, a unit,
    // a number out of range).
    static std::optional<RemoteCommand> ParseCurrent(const std::string& payload);
};
