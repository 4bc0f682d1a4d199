// A sunny summer day of energy records, one a minute, for the chart's tests and benchmark.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// The plant over one minute of the day, W, as the energy record carries it.
struct SunnyMinute {
    int solar, netz, batterie, haus, wallboxP, wallboxRel;
};

// Solar from 6:00 to 20:00 peaking at 8 kW; the house at 350 W with breakfast, lunch and
// evening loads; the car charging 10:30 to 15:00 at 4 kW; the battery covering the house
// through the night until it runs empty at 4:00, charging from surplus (at most 2.5 kW) until
// it is full at 15:00 and covering up to 1.5 kW in the evening. The grid takes the balance.
inline SunnyMinute SunnyDayMinute(int minuteOfDay) {
    const double h = minuteOfDay / 60.0;
    const double pi = 3.14159265358979;
    SunnyMinute m{};
    m.solar = h > 6 && h < 20 ? static_cast<int>(8000 * std::pow(std::sin(pi * (h - 6) / 14), 1.2))
                              : 0;
    m.haus = h < 7 ? 350 : h < 8 ? 900 : h < 12 ? 500 : h < 13 ? 2200 : h < 18 ? 600
           : h < 22 ? 1200 : 350;
    m.wallboxP = h >= 10.5 && h < 15 ? 4000 : 0;
    m.wallboxRel = m.wallboxP > 0 ? 4140 : 0;
    const int surplus = m.solar - m.haus - m.wallboxP;
    if (h < 4) m.batterie = -m.haus;
    else if (h < 6) m.batterie = 0;
    else if (surplus > 0) m.batterie = h < 15 ? std::min(surplus, 2500) : 0;
    else if (h >= 18) m.batterie = -std::min(-surplus, 1500);
    else m.batterie = 0;
    m.netz = m.haus + m.wallboxP + m.batterie - m.solar;
    return m;
}

// One record line as the measurement cycle writes it, stamped at second 5 of the minute.
inline std::string SunnyRecordLine(const struct tm& day, int minuteOfDay) {
    const SunnyMinute m = SunnyDayMinute(minuteOfDay);
    char line[200];
    std::snprintf(line, sizeof line,
                  "%02d-%02d-%04d %02d:%02d:05 Solar: %d Netz: %d Batterie: %d Haus: %d "
                  "Wallbox_P: %d Wallbox_Rel: %d\n",
                  day.tm_mday, day.tm_mon + 1, day.tm_year + 1900, minuteOfDay / 60,
                  minuteOfDay % 60, m.solar, m.netz, m.batterie, m.haus, m.wallboxP,
                  m.wallboxRel);
    return line;
}

// Local midnight of a date (month 1..12) in seconds since the epoch.
inline int64_t LocalMidnight(int day, int month, int year) {
    struct tm t {};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

// An energy log of the given number of sunny days starting at a date, 1440 records a day.
inline std::string SunnyDaysLog(int day, int month, int year, int days) {
    std::string log;
    log.reserve(static_cast<size_t>(days) * 1440 * 100);
    for (int d = 0; d < days; ++d) {
        struct tm date {};
        date.tm_mday = day + d;
        date.tm_mon = month - 1;
        date.tm_year = year - 1900;
        date.tm_hour = 12;
        date.tm_isdst = -1;
        std::mktime(&date);  // normalises the day into the right month and year
        for (int minute = 0; minute < 1440; ++minute) log += SunnyRecordLine(date, minute);
    }
    return log;
}
