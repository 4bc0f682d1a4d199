// The figures of one summary line and one row of "Sessions.csv".
#pragma once
#include "SessionAnlage.h"
#include <cstdint>

// What one summary and one row count of a session. A session that went on across a restart
// has had a row at the program's stop; its next row counts only what came after that one
// (from its end, gebuchtBis), so the rows of one charge add up to what the station delivered
// and never count the same energy twice.
struct SessionTeil {
    int32_t start = 0;       // s since the epoch
    int32_t ende = 0;        // s since the epoch
    int32_t dauer = 0;       // s
    int32_t energie = 0;     // Wh
    int32_t netzbezug = 0;   // Wh of it from the grid
    int32_t oekobilanz = 0;  // percent not from the grid

    // The part of the ended session s not yet counted by an earlier row.
    static SessionTeil Von(const SessionAnlage& s);
};
