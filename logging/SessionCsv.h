// The session export "Sessions.csv": one row per finished charging session, for spreadsheets.
#pragma once
#include <cstdint>
#include <string>
#include <wx/string.h>

// Appends finished sessions to a comma-separated file (RFC 4180 quoting, UTF-8, CR LF line
// ends). The file gets its header line when it is new; rows are only ever appended, each with
// a single write, so the rows already there are never rewritten. Safe from several threads; each
// result goes to WriteStatus.
class SessionCsv {
public:
    // One finished session with the figures of its summary in the session log.
    struct Zeile {
        int32_t start = 0;       // s since the epoch, shown in local time
        int32_t ende = 0;        // s since the epoch, shown in local time
        int32_t dauer = 0;       // s
        int32_t energie = 0;     // Wh charged
        int32_t netzbezug = 0;   // Wh of it drawn from the grid
        int32_t oekobilanz = 0;  // percent not drawn from the grid
        wxString fahrzeug;       // the chosen vehicle's ID
        wxString modell;
    };

    explicit SessionCsv(const wxString& file = "Sessions.csv") : file(file) {}

    // Appends the row (and the header first when the file is new or empty); false when the
    // file cannot be opened or the row was not written whole. Writes nothing (and returns
    // true) while the log writer is quiet (LOGClass::Quiet): a simulated run.
    bool Append(const Zeile& zeile) const;

    static std::string Header();
    static std::string Row(const Zeile& zeile);
    // A field as RFC 4180 wants it: quoted, with doubled quotes, when it holds a comma, a
    // quote or a line break; as it is otherwise.
    static std::string Field(const std::string& utf8);
    // A text cell (vehicle, model): as Field, with an apostrophe in front of a text that starts
    // with "=", "+", "-" or "@", which a spreadsheet would take for a formula.
    static std::string TextField(const std::string& utf8);
    // Local time as "2026-12-12T17:10:00".
    static std::string LocalIso(int32_t seconds);

private:
    wxString file;
};
