// Reading the energy log back: one record per line, found by its labels.
#include "EnergyLog.h"
#include "TextFiles.h"
#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <ctime>
#include <wx/datetime.h>
#include <wx/strconv.h>

namespace {
const char kStampFormat[] = "%d-%m-%Y %H:%M:%S";

// The labels after "Solar: ", each with the number of characters removed from its position
// ("Netz: " is 6 characters), in the order the writer puts them.
struct Label {
    const char* text;
    size_t skip;
};
const Label kLabels[] = {{"Netz:", 6}, {"Batterie:", 10}, {"Haus:", 6}, {"Wallbox_P:", 11},
                         {"Wallbox_Rel:", 0}};

// Epoch seconds of a toolkit time; false outside the int32 range the program keeps times in.
bool ToEpoch(const wxDateTime& dt, int32_t& ticks) {
    if (!dt.IsValid()) return false;
    const long long ms = dt.GetValue().GetValue();
    long long s = ms / 1000;
    if (ms % 1000 < 0) --s;
    if (s < INT32_MIN || s > INT32_MAX) return false;
    ticks = static_cast<int32_t>(s);
    return true;
}

int32_t TextInt(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return LeadingInt(utf8.data(), utf8.data() + utf8.length());
}

// Cuts the value in front of a label out of rest: the text before the label less the one
// character (the blank) in front of it; rest then starts skip characters after the label. A
// missing label leaves the whole rest as the value and nothing after it; false then.
bool TakeValue(wxString& rest, const Label& label, wxString& value) {
    const size_t pos = rest.find(label.text);
    if (pos == wxString::npos) {
        value.clear();
        value.swap(rest);
        return false;
    }
    value = rest.substr(0, pos > 0 ? pos - 1 : 0);
    rest = pos + label.skip < rest.size() ? rest.substr(pos + label.skip) : wxString();
    return true;
}

// A record counts only with all seven fields: the stamp, the five powers the chart reads and the
// released power, whose value is not used. A crash (or a full card) can tear the line anywhere,
// and the line alone does not tell where: a line cut inside the number of its charging power,
// "... Wallbox_P: 11", looks like a whole record that ends early. Its shape does tell, though:
// the writer always puts the released power after the charging power, so a line that reaches
// the released power's label and at least one digit of its value holds every value the chart
// reads complete. Only the released power itself may then be cut, and it is not read.
const size_t kReleasedLabel = 12;  // "Wallbox_Rel:"

// After the released power's label: blanks, a sign and at least one digit, as LeadingInt reads.
bool HasNumber(const char* p, const char* end) {
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    return p != end && *p >= '0' && *p <= '9';
}

bool HasNumber(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return HasNumber(utf8.data(), utf8.data() + utf8.length());
}

const char* Find(const char* begin, const char* end, const char* needle) {
    const void* hit = memmem(begin, static_cast<size_t>(end - begin), needle, std::strlen(needle));
    return hit ? static_cast<const char*>(hit) : nullptr;
}

// Byte version of TakeValue for ASCII lines.
bool TakeValueBytes(const char*& rest, const char* end, const Label& label, int32_t& value) {
    const char* at = Find(rest, end, label.text);
    if (!at) {
        value = LeadingInt(rest, end);
        rest = end;
        return false;
    }
    value = LeadingInt(rest, at > rest ? at - 1 : at);
    rest = static_cast<size_t>(end - at) > label.skip ? at + label.skip : end;
    return true;
}

bool TwoDigits(const char* p, int& value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

int DaysInMonth(int month, int year) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// True when the offset from UTC is the same two hours before and after: no clock change near.
bool SteadyOffset(int64_t ticks) {
    const time_t before = static_cast<time_t>(ticks - 7200);
    const time_t after = static_cast<time_t>(ticks + 7200);
    struct tm a {}, b {};
    return localtime_r(&before, &a) && localtime_r(&after, &b) && a.tm_gmtoff == b.tm_gmtoff;
}

bool LocalTicks(int day, int month, int year, int hour, int minute, int32_t& ticks) {
    const wxDateTime dt(static_cast<wxDateTime::wxDateTime_t>(day),
                        static_cast<wxDateTime::Month>(month - 1), year,
                        static_cast<wxDateTime::wxDateTime_t>(hour),
                        static_cast<wxDateTime::wxDateTime_t>(minute), 0);
    return ToEpoch(dt, ticks);
}
}  // namespace

int32_t LeadingInt(const char* p, const char* end) {
    while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 2147483648LL) value = 2147483648LL;  // saturate, keep reading the digits
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

bool ParseEnergyLine(const wxString& line, EnergySample& out) {
    const size_t solar = line.find("Solar");
    if (solar == wxString::npos) return false;
    const wxString stamp = line.substr(0, solar > 0 ? solar - 1 : 0);
    wxDateTime dt;
    wxString::const_iterator parsedEnd;
    if (!dt.ParseFormat(stamp, kStampFormat, wxDefaultDateTime, &parsedEnd)) return false;
    EnergySample s;
    s.sekunde = dt.GetSecond();
    dt.SetSecond(0);
    if (!ToEpoch(dt, s.time)) return false;
    wxString rest = solar + 7 < line.size() ? line.substr(solar + 7) : wxString();
    int32_t* const targets[] = {&s.solar, &s.netz, &s.speicher, &s.haus, &s.wallbox};
    for (size_t k = 0; k < 5; ++k) {
        wxString value;
        if (!TakeValue(rest, kLabels[k], value)) return false;
        *targets[k] = TextInt(value);
    }
    if (!HasNumber(rest.Mid(kReleasedLabel))) return false;
    out = s;
    return true;
}

bool EnergyLineReader::StampTicks(const char* p, int32_t& ticks) {
    int day, month, century, yy, hour, minute, second;
    if (!TwoDigits(p, day) || p[2] != '-' || !TwoDigits(p + 3, month) || p[5] != '-' ||
        !TwoDigits(p + 6, century) || !TwoDigits(p + 8, yy) || p[10] != ' ' ||
        !TwoDigits(p + 11, hour) || p[13] != ':' || !TwoDigits(p + 14, minute) || p[16] != ':' ||
        !TwoDigits(p + 17, second))
        return false;
    const int year = century * 100 + yy;
    // Only stamps that surely lie inside the int32 range and name a real date; the toolkit's
    // parser decides every other case.
    if (year < 1971 || year > 2037 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(month, year) || hour > 23 || minute > 59 || second > 59)
        return false;
    const int64_t today = (int64_t(year) * 13 + month) * 32 + day;
    if (today != dayKey) {
        dayKey = today;
        int32_t after = 0;
        daySteady = LocalTicks(day, month, year, 0, 0, dayBase) &&
                    LocalTicks(day, month, year, 23, 59, after) &&
                    after - dayBase == (23 * 60 + 59) * 60 && SteadyOffset(dayBase) &&
                    SteadyOffset(after);
    }
    if (daySteady) {
        ticks = static_cast<int32_t>(dayBase + hour * 3600 + minute * 60);
        return true;
    }
    const int64_t key = today * 24 + hour;
    if (key != hourKey) {
        // Local time runs evenly through an hour except near a clock change, where an hour may
        // be missing or come twice; such stamps are left to the toolkit's parser.
        int32_t last = 0;
        hourKey = key;
        hourSteady = LocalTicks(day, month, year, hour, 0, hourBase) &&
                     LocalTicks(day, month, year, hour, 59, last) &&
                     last - hourBase == 59 * 60 && SteadyOffset(hourBase);
    }
    if (!hourSteady) return false;
    ticks = static_cast<int32_t>(hourBase + minute * 60);
    return true;
}

namespace {
// One label as the writer puts it, with its blanks; p moves past it.
template <size_t N>
bool WrittenLabel(const char*& p, const char* end, const char (&text)[N]) {
    if (static_cast<size_t>(end - p) < N - 1 || std::memcmp(p, text, N - 1) != 0) return false;
    p += N - 1;
    return true;
}

// A written value: an optional sign and at least one digit, read as LeadingInt reads it. p
// moves past it.
bool WrittenValue(const char*& p, const char* end, int32_t& value) {
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* digits = p;
    while (p != end && static_cast<unsigned>(*p - '0') <= 9) ++p;
    const size_t count = static_cast<size_t>(p - digits);
    if (count == 0) return false;
    if (count > 9) {  // may leave the int32 range: saturate as LeadingInt does
        value = LeadingInt(digits - (negative ? 1 : 0), p);
        return true;
    }
    int32_t v = 0;
    for (const char* d = digits; d != p; ++d) v = v * 10 + (*d - '0');
    value = negative ? -v : v;
    return true;
}
}  // namespace

// In this layout every label directly follows a value made of a sign and digits, so it is the
// first occurrence the general reading would find, and both give the same sample.
bool EnergyLineReader::ReadWritten(const char* begin, const char* end, EnergySample& out) {
    if (end - begin < 27 || std::memcmp(begin + 19, " Solar: ", 8) != 0) return false;
    EnergySample s;
    if (!StampTicks(begin, s.time)) return false;
    s.sekunde = (begin[17] - '0') * 10 + (begin[18] - '0');  // two digits, StampTicks checked
    const char* p = begin + 27;
    // The released power after the last label must be there (see HasNumber) but is not
    // read.
    int32_t released = 0;
    if (!WrittenValue(p, end, s.solar) || !WrittenLabel(p, end, " Netz: ") ||
        !WrittenValue(p, end, s.netz) || !WrittenLabel(p, end, " Batterie: ") ||
        !WrittenValue(p, end, s.speicher) || !WrittenLabel(p, end, " Haus: ") ||
        !WrittenValue(p, end, s.haus) || !WrittenLabel(p, end, " Wallbox_P: ") ||
        !WrittenValue(p, end, s.wallbox) || !WrittenLabel(p, end, " Wallbox_Rel: ") ||
        !WrittenValue(p, end, released))
        return false;
    out = s;
    return true;
}

EnergyLineReader::Result EnergyLineReader::Read(const char* begin, const char* end,
                                                EnergySample& out) {
    if (ReadWritten(begin, end, out)) return Taken;
    unsigned char high = 0;
    for (const char* p = begin; p != end; ++p) high |= static_cast<unsigned char>(*p);
    if (high & 0x80) return NeedsText;
    const char* solar = Find(begin, end, "Solar");
    if (!solar) return Ignored;
    EnergySample s;
    if (solar - begin != 20 || begin[19] != ' ' || !StampTicks(begin, s.time)) return NeedsText;
    s.sekunde = (begin[17] - '0') * 10 + (begin[18] - '0');
    const char* rest = end - solar > 7 ? solar + 7 : end;
    int32_t* const targets[] = {&s.solar, &s.netz, &s.speicher, &s.haus, &s.wallbox};
    for (size_t k = 0; k < 5; ++k)
        if (!TakeValueBytes(rest, end, kLabels[k], *targets[k])) return Ignored;
    if (!HasNumber(rest + std::min<size_t>(kReleasedLabel, size_t(end - rest)), end))
        return Ignored;
    out = s;
    return Taken;
}

namespace {
// Splits the bytes into lines exactly as the text files are split (LF, CR LF, CR; a last line
// without terminator counts when it is not empty) and passes each to emit.
template <class Emit>
void SplitLines(const char* p, const char* end, Emit& emit) {
    if (!std::memchr(p, '\r', static_cast<size_t>(end - p))) {
        // Plain line feeds, the way the program writes: no need to look for CR in each line.
        while (p < end) {
            const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const char* nl = found ? static_cast<const char*>(found) : end;
            emit(p, nl);
            p = nl + (nl < end ? 1 : 0);
        }
        return;
    }
    while (p < end) {
        const void* found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* nl = found ? static_cast<const char*>(found) : end;
        const char* q = p;
        for (;;) {
            const void* crFound = std::memchr(q, '\r', static_cast<size_t>(nl - q));
            if (!crFound) {
                if (nl < end || q < end) emit(q, nl);
                break;
            }
            const char* cr = static_cast<const char*>(crFound);
            emit(q, cr);
            q = cr + 1;
            if (q == nl) break;  // CR LF, or a CR that ends the file
        }
        if (nl == end) break;
        p = nl + 1;
    }
}

// Reads each line: the fast way when it can, else decoded as text. Whether the file is UTF-8
// (else Latin-1) matters only for lines with non-ASCII bytes, so it is decided on the first.
class LineSink {
public:
    LineSink(const std::function<void(const EnergySample&)>& sink, std::function<bool()> isUtf8)
        : sink(sink), isUtf8(std::move(isUtf8)) {}
    void operator()(const char* b, const char* e) {
        EnergySample s;
        const EnergyLineReader::Result r = reader.Read(b, e, s);
        if (r == EnergyLineReader::Taken) sink(s);
        if (r != EnergyLineReader::NeedsText) return;
        const size_t n = static_cast<size_t>(e - b);
        bool ascii = true;
        for (const char* p = b; p != e && ascii; ++p)
            ascii = static_cast<unsigned char>(*p) < 0x80;
        if (!ascii && utf8 < 0) utf8 = isUtf8() ? 1 : 0;
        const wxString line = !ascii && utf8 ? wxString::FromUTF8(b, n)
                                             : wxString(b, wxConvISO8859_1, n);
        if (ParseEnergyLine(line, s)) sink(s);
    }

private:
    const std::function<void(const EnergySample&)>& sink;
    std::function<bool()> isUtf8;
    EnergyLineReader reader;
    int utf8 = -1;
};

size_t BomLength(const char* data, size_t size) {
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

// Every line of a text without its byte-order mark.
void ReadBody(const char* begin, const char* end,
              const std::function<void(const EnergySample&)>& sink) {
    LineSink lines(sink, [&] { return IsValidUtf8(std::string(begin, end)); });
    SplitLines(begin, end, lines);
}

// A log saved as UTF-16 by another editor: read whole and converted, the rare way.
bool StartsWithUtf16Mark(int fd) {
    unsigned char head[2] = {};
    return ::pread(fd, head, 2, 0) == 2 &&
           ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}
}  // namespace

void ReadEnergyLog(const std::string& bytes,
                   const std::function<void(const EnergySample&)>& sink) {
    std::string text;
    if (Utf16ToUtf8(bytes, text)) return ReadBody(text.data(), text.data() + text.size(), sink);
    const size_t bom = BomLength(bytes.data(), bytes.size());
    ReadBody(bytes.data() + bom, bytes.data() + bytes.size(), sink);
}

bool ReadEnergyLogFile(const wxString& path,
                       const std::function<void(const EnergySample&)>& sink) {
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (StartsWithUtf16Mark(fd)) {
        ::close(fd);
        std::string bytes;
        const bool ok = ReadWholeFile(path, bytes);
        ReadEnergyLog(bytes, sink);
        return ok;
    }
    LineSink lines(sink, [&] {
        std::string all;
        ReadWholeFile(path, all);
        return IsValidUtf8(all.substr(BomLength(all.data(), all.size())));
    });
    // Pieces of 1 MiB: whole lines go on at once, the unfinished last one waits for the next
    // piece, so even a year of records never sits in memory as text.
    const size_t piece = 1 << 20;
    size_t capacity = 2 * piece;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t kept = 0;  // bytes of an unfinished line at the buffer's start
    bool first = true, ok = true;
    for (;;) {
        if (capacity - kept < piece) {  // a line longer than a piece
            capacity = 2 * (kept + piece);
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), buffer.get(), kept);
            buffer.swap(larger);
        }
        char* data = buffer.get();
        const ssize_t n = ::read(fd, data + kept, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        size_t size = kept + static_cast<size_t>(n);
        if (first) {
            if (size < 3) {
                kept = size;
                continue;
            }
            const size_t bom = BomLength(data, size);
            std::memmove(data, data + bom, size - bom);
            size -= bom;
            first = false;
        }
        const void* last = memrchr(data, '\n', size);
        if (!last) {
            kept = size;
            continue;
        }
        const char* done = static_cast<const char*>(last) + 1;
        SplitLines(data, done, lines);
        kept = static_cast<size_t>(data + size - done);
        std::memmove(data, done, kept);
    }
    ::close(fd);
    const size_t bom = first ? BomLength(buffer.get(), kept) : 0;
    SplitLines(buffer.get() + bom, buffer.get() + kept, lines);
    return ok;
}
