// The door the device facade takes instead of the real devices when a plant model is installed.
#pragma once
#include <cstdint>
#include <wx/string.h>

// The roles the measurement cycle reads, one read each.
enum class PlantRole { Solar, Haus, Speicher, Netz, Wallbox };

// A plant that answers the facade's reads and the station commands in place of the devices
// (NET::plant). The facade keeps its own rules (a role "Nicht vorhanden" answers -10, a command
// the configured station has no use for answers -9, the charge controller's phase presets) and
// calls the plant where it would call a device client.
class PlantPort {
public:
    virtual ~PlantPort() = default;

    // One read of a role by its configured device: fills the records that device's client fills
    // (the storage system's read fills Solar, Haus, Speicher and Netz with their statuses and
    // the battery level whichever role asked; the station's read fills WallboxV as the
    // configured station's client does) and returns the client's status (0 when it answered).
    virtual int32_t Read(PlantRole role) = 0;

    // One station command of the program's vocabulary ("enable", "disable", "freigeben <mA>",
    // "Anzeige ...", "Start", "Stop", "failsafe"); the status the station's client would return.
    virtual int32_t Command(const wxString& command) = 0;
};
