// libFuzzer target for the leading-number conversion: any text must give what a reference gives
// that reads exactly blanks, a sign, digits with a fraction and an exponent, and nothing else.
// The reference leaves the digits to std::from_chars, which knows no locale, no hexadecimal in
// its general format, and (guarded below) no "inf" or "nan".
#include "NumberText.h"
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <wx/init.h>

namespace {
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The expected value; outOfRange when the number lies beyond a double (from_chars reports that
// where the conversion saturates to infinity or rounds to zero).
double Reference(const std::string& s, bool& outOfRange) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const bool number =
        i < s.size() && (Digit(s[i]) || (s[i] == '.' && i + 1 < s.size() && Digit(s[i + 1])));
    if (!number) return 0;
    double value = 0;
    const auto result =
        std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
    outOfRange = result.ec == std::errc::result_out_of_range;
    return negative ? -value : value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer toolkit;  // string conversions need the base library
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    const double got = LeadingDouble(text);
    // The conversion sees the UTF-8 text up to its first NUL.
    const std::string bytes = text.ToStdString(wxConvUTF8).c_str();
    bool outOfRange = false;
    const double expected = Reference(bytes, outOfRange);
    if (outOfRange) {
        if (!std::isinf(got) && std::fabs(got) > DBL_MIN) std::abort();
    } else if (!(got == expected) || std::signbit(got) != std::signbit(expected)) {
        std::abort();
    }
    TruncInt(got);  // every value the conversion gives must truncate without undefined behaviour
    return 0;
}
