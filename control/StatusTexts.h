// The status texts of the devices, as the status bar and the remote view show them.
#pragma once
#include "Snapshot.h"
#include <cstdint>
#include <wx/string.h>

// The text of a device status code: "online", "timeout", "NV", "abwesend", …; codes outside
// the table (the charge controller's positive codes) as the number.
wxString Statustext(int32_t status);

// The station's field of the status bar for a snapshot: its power while it charges, the plug
// state, or its failure once that has lasted; empty when the field keeps its last text (a
// station that answers late is no failure).
wxString StationFieldText(const Snapshot& s);
