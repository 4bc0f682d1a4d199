// The lines of "Config.cfg": key and configuration field in the file's fixed order, the
// conversion of the control parameters, and the positional reader. Needs no window.
#pragma once
#include "CONFIG.h"
#include "Globals.h"
#include "cRegelung.h"
#include <string>

struct ConfigLine {
    const char* key;  // UTF-8
    wxString CONFIG::*field;
};

// The 21 lines of the plant, then the window's own line "Vollbild".
constexpr int kConfigLineCount = 22;
extern const ConfigLine kConfigLines[kConfigLineCount];
// Lines 13 to 21 hold the control parameters.
constexpr int kFirstControlLine = 12;

// A numeric control parameter: its text in the configuration, its field in the control, and
// the value the control starts with before any file is read.
struct ControlParameter {
    wxString CONFIG::*text;
    double cRegelung::*value;
    double start;
};

// The eight numeric parameters in file order; "NurSonne" (start value off) is the ninth.
extern const ControlParameter kControlParameters[8];

// Converts the control parameters' texts into the control record. An empty text (or blanks
// only) gives the parameter's start value: a file written before the control was set up never
// loads as 0 (a user who wants 0 writes 0). "NurSonne" is on exactly when its text is "1" once
// surrounding blanks and a carriage return are removed.
void ConvertControlParameters(const CONFIG& c, cRegelung& r = Regelung);

// Fills every empty control parameter of the configuration with the value the control holds
// now, as a whole number ("1" or "0" for "NurSonne"); texts already there stay as they are.
void FillEmptyControlParameters(CONFIG& c, const cRegelung& r = Regelung);

// Reads the file's bytes into the 21 text fields. Positional: line n holds field n after the
// key's length plus "=" in characters; the key itself is never compared. Absent lines, and
// lines shorter than their key, give empty values. Leaves `status` alone.
void ParseConfigLines(const std::string& bytes, CONFIG& c);
