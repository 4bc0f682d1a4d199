// Number <-> text conversions.
#include "NumberText.h"
#include <cmath>
#include <cstdlib>
#include <limits>

double LeadingDouble(const wxString& text) {
    const std::string bytes = text.ToStdString(wxConvUTF8);
    const double value = std::strtod(bytes.c_str(), nullptr);
    return value;
}

int32_t TruncInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

wxString IntText(double value) { return wxString::Format("%i", TruncInt(value)); }
