// Number <-> text conversions used by windows, dialogs and files.
#pragma once
#include <cstdint>
#include <wx/string.h>

// The leading decimal number of a text as strtod reads it (blanks skipped, sign, fraction in
// the process's numeric locale, exponent); a text without one gives 0. Never fails.
double LeadingDouble(const wxString& text);

// Truncation towards zero into the int32 range; NaN gives 0 and out-of-range values saturate,
// so a broken reading can never turn into undefined behaviour.
int32_t TruncInt(double value);

// "%i" of the value truncated towards zero.
wxString IntText(double value);
