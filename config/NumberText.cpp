// Number <-> text conversions.
#include "NumberText.h"
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Blanks are the space and the ASCII controls 9 to 13, tab through carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

size_t DecimalPrefix(const char* s, const char* point) {
    size_t i = 0;
    while (IsBlank(s[i])) ++i;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t digits = 0;
    for (; IsDigit(s[i]); ++i) ++digits;
    const size_t pointLength = std::strlen(point);
    // The point comes from the locale: with "," the text "3,5" reads 3.5 and "3.5" stops at 3.
    if (pointLength > 0 && std::strncmp(s + i, point, pointLength) == 0) {
        size_t j = i + pointLength, fraction = 0;
        for (; IsDigit(s[j]); ++j) ++fraction;
        // A point counts only with a digit on some side, so "." alone gives 0 while "5." and ".5"
        // take it.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0) return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') ++j;
        // An "e" without digits after it is left out: "2e" and "2e+" end before the e, giving 2.
        if (IsDigit(s[j])) {
            while (IsDigit(s[j])) ++j;
            i = j;
        }
    }
    return i;
}

double LeadingDouble(const wxString& text) {
    const std::string bytes = text.ToStdString(wxConvUTF8);
    // Only the decimal form: strtod alone would also read "0x1A" as 26 and "info" as infinity.
    const size_t length = DecimalPrefix(bytes.c_str(), std::localeconv()->decimal_point);
    if (length == 0) return 0;
    // strtod gets only the measured prefix in the same locale, so it reads exactly what
    // DecimalPrefix accepted.
    return std::strtod(bytes.substr(0, length).c_str(), nullptr);
}

int32_t TruncInt(double value) {
    if (std::isnan(value)) return 0;
    // Values at or above the int32 maximum saturate instead of overflowing the cast.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

wxString IntText(double value) { return wxString::Format("%i", TruncInt(value)); }
