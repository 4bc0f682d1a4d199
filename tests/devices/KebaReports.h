// Report answers of a KEBA P30 station in its own text format, for the station tests.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

using ReportEntries = std::vector<std::pair<std::string, std::string>>;

// An opening brace line, one `"key": value` line per entry (a comma after all but the last),
// a closing brace line. Text values carry their quotes in the entries.
inline std::string ReportText(const ReportEntries& entries) {
    std::string text = "{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        text += "\"" + entries[i].first + "\": " + entries[i].second;
        text += i + 1 < entries.size() ? ",\n" : "\n";
    }
    return text + "}\n";
}

inline ReportEntries Report1() {
    return {{"ID", "\"1\""}, {"Product", "\"KC-P30-EC240422-E00\""}, {"Serial", "\"19820431\""},
            {"Firmware", "\"P30 v 3.10.16 (160823-133138)\""}, {"COM-module", "\"1\""},
            {"Sec", "86400"}};
}

inline ReportEntries Report2() {
    return {{"ID", "\"2\""}, {"State", "3"}, {"Error1", "0"}, {"Error2", "0"}, {"Plug", "7"},
            {"AuthON", "0"}, {"Authreq", "0"}, {"Enable sys", "1"}, {"Enable user", "1"},
            {"Max curr", "16000"}, {"Max curr %", "1000"}, {"Curr HW", "32000"},
            {"Curr user", "20000"}, {"Curr FS", "6000"}, {"Tmo FS", "600"},
            {"Curr timer", "0"}, {"Tmo CT", "0"}, {"Setenergy", "0"}, {"Output", "0"},
            {"Input", "0"}, {"Serial", "\"19820431\""}, {"Sec", "86400"}};
}

inline ReportEntries Report3() {
    return {{"ID", "\"3\""}, {"U1", "230"}, {"U2", "231"}, {"U3", "229"}, {"I1", "16000"},
            {"I2", "16001"}, {"I3", "15999"}, {"P", "11040000"}, {"PF", "1000"},
            {"E pres", "52"}, {"E total", "123456"}, {"Serial", "\"19820431\""},
            {"Sec", "86400"}};
}

inline ReportEntries Report100() {
    return {{"ID", "\"100\""}, {"Session ID", "7"}, {"Curr HW", "32000"}, {"E start", "\"1234\""},
            {"E pres", "\"52\""}, {"started[s]", "1700000000"}, {"ended[s]", "1700003600"},
            {"started", "1700000001"}, {"ended", "1700003601"}, {"reason", "1"},
            {"RFID tag", "\"6de9e5a97615663795\""}, {"RFID class", "\"01010400000000000000\""},
            {"Serial", "\"19820431\""}, {"Sec", "86400"}};
}

// The four answers of a station with a charging car, by request.
inline std::map<std::string, std::string> StationAnswers() {
    return {{"report 1", ReportText(Report1())}, {"report 2", ReportText(Report2())},
            {"report 3", ReportText(Report3())}, {"report 100", ReportText(Report100())}};
}
