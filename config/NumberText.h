// Number <-> text conversions used by windows, dialogs and files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <wx/string.h>

// The leading decimal number of a text: blanks skipped, an optional sign, digits with a
// fraction in the process's numeric locale, and an exponent; anything else ends it. A text
// without one gives 0, so hexadecimal, "inf" and "nan" give 0 ("0x1A" gives the 0 before the x).
// Never fails.
double LeadingDouble(const wxString& text);

// Length in bytes of that leading number in s, blanks included (0 when there is none); point is
// the decimal point.
size_t DecimalPrefix(const char* s, const char* point);

// Truncation towards zero into the int32 range; NaN gives 0 and out-of-range values saturate,
// so a broken reading can never turn into undefined behaviour.
int32_t TruncInt(double value);

// "%i" of the value truncated towards zero.
wxString IntText(double value);
