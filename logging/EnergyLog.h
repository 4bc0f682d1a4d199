// Reading the energy log back: one record per line, found by its labels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

// One energy record as the chart keeps it: time in seconds since the epoch with the seconds of
// the stamp set to 0, powers in W.
struct EnergySample {
    int32_t time = 0;
    int32_t solar = 0, netz = 0, speicher = 0, haus = 0, wallbox = 0;
    int32_t sekunde = 0;  // the stamp's seconds, for a reader that needs the exact time
    bool operator==(const EnergySample& o) const {
        return time == o.time && solar == o.solar && netz == o.netz && speicher == o.speicher &&
               haus == o.haus && wallbox == o.wallbox;
    }
};

// Reads one decoded line the way the log format defines it; false when the time stamp does not
// parse or a field is missing: all six labels must be there and the released power must start
// with a digit, else the line was torn (by a crash or a full card) and is ignored.
bool ParseEnergyLine(const wxString& line, EnergySample& out);

// The leading decimal integer of a text: blanks skipped, optional sign, digits; no digits give
// 0, and values beyond the int32 range saturate.
int32_t LeadingInt(const char* begin, const char* end);

// Reads lines of a whole log from raw bytes. Records in the form the program writes are read
// straight from the bytes; anything else (non-ASCII text, an unusual stamp) is decoded as text
// and handed to ParseEnergyLine, so both ways give the same samples.
class EnergyLineReader {
public:
    enum Result { Taken, Ignored, NeedsText };
    // One line without its terminator.
    Result Read(const char* begin, const char* end, EnergySample& out);

private:
    bool StampTicks(const char* stamp, int32_t& ticks);
    // The exact layout the program writes; false for anything else.
    bool ReadWritten(const char* begin, const char* end, EnergySample& out);
    int64_t dayKey = -1;      // y, m, d of the cached day
    int32_t dayBase = 0;      // epoch seconds of its local midnight
    bool daySteady = false;   // no clock change that day: h:m lies at dayBase + 3600 h + 60 m
    int64_t hourKey = -1;     // y, m, d, h of the cached hour
    int32_t hourBase = 0;     // epoch seconds of minute 0 of that hour
    bool hourSteady = false;  // no clock change near: minute m lies at hourBase + 60 m
};

// Passes every record of a whole "Energy.log" (byte-order mark, UTF-8 or UTF-16; LF, CR LF or
// CR) to the sink in file order. Bytes that are not UTF-8 are read as Latin-1, as the other text
// files are.
void ReadEnergyLog(const std::string& bytes, const std::function<void(const EnergySample&)>& sink);

// The same for a file, read in pieces; false when it cannot be opened or read to its end (the
// records read until then have been passed on).
bool ReadEnergyLogFile(const wxString& path,
                       const std::function<void(const EnergySample&)>& sink);
