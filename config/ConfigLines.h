// The lines of "Config.cfg": key and configuration field, in the file's fixed order.
#pragma once
#include "OrventoFrame.h"

struct ConfigLine {
    const char* key;  // UTF-8
    wxString OrventoFrame::CONFIG::*field;
};

extern const ConfigLine kConfigLines[21];
// Lines 13 to 21 hold the control parameters.
constexpr int kFirstControlLine = 12;

// Converts the control parameters' texts into the control record.
void ConvertControlParameters(const OrventoFrame::CONFIG& c);
