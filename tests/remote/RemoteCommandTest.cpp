// Set messages: which payloads count, the control's clamp and the Event.log text.
#include "RemoteCommand.h"
#include <gtest/gtest.h>

TEST(RemoteCommand, CurrentPayloads) {
    const struct {
        const char* payload;
        int strom;  // 0: ignored
    } cases[] = {
        {"10000", 10000}, {" 6000\n", 6000}, {"1", 1}, {"100000", 100000},
        {"100001", 0}, {"0", 0}, {"-6000", 0}, {"+6000", 0}, {"12.5", 0}, {"16A", 0},
        {"1e4", 0}, {"", 0}, {"   ", 0}, {"99999999999999999999", 0}, {"0x2710", 0},
        {"10 000", 0},
    };
    // The table fixes the accepted form: plain decimal digits from 1 to 100000 with surrounding
    // whitespace trimmed. Signs, fractions, units, exponents, hex, inner spaces, blanks and a
    // 20-digit overflow are all rejected.
    for (const auto& c : cases) {
        const auto command = RemoteCommand::ParseCurrent(c.payload);
        // A rejected payload counts as 0, so no accepted case may expect 0. The quoted payload,
        // whitespace included, names the failing case.
        EXPECT_EQ(command ? command->strom : 0, c.strom) << '"' << c.payload << '"';
        if (command) {
            // Each accepted payload must also come back as a Ladestrom command.
            EXPECT_EQ(command->kind, RemoteCommand::Kind::Ladestrom);
        }
    }
}

TEST(RemoteCommand, ModePayloads) {
    const struct {
        const char* payload;
        const char* logText;  // nullptr: ignored
    } cases[] = {
        {"sonne", "Fernsteuerung über MQTT: Modus sonne"},
        {"direkt", "Fernsteuerung über MQTT: Modus direkt"},
        {" direkt\r\n", "Fernsteuerung über MQTT: Modus direkt"},
        {"Direkt", "Fernsteuerung über MQTT: Modus direkt"},
        {"SONNE", "Fernsteuerung über MQTT: Modus sonne"},
        {"auto", nullptr}, {"", nullptr}, {"sonnedirekt", nullptr}, {"1", nullptr},
        {"Nur Sonne", nullptr},
    };
    for (const auto& c : cases) {
        auto command = RemoteCommand::ParseMode(c.payload);
        // ASSERT ends the test at the first mismatch, so LogText never runs on a wrongly accepted
        // payload. Case and surrounding whitespace are ignored, only the two whole words match,
        // and the log always shows the lowercase word.
        ASSERT_EQ(command.has_value(), c.logText != nullptr) << '"' << c.payload << '"';
        if (command) {
            // LogText puts quelle after "über"; the 0 passed below appears nowhere in a mode's
            // text.
            command->quelle = "MQTT";
            EXPECT_EQ(command->LogText(0), wxString::FromUTF8(c.logText));
        }
    }
}

TEST(RemoteCommand, CurrentIsClampedToTheStationsRangeAndTheLimit) {
    const struct {
        int sent, maxLadeStrom, applied;
    } cases[] = {
        {10000, 16000, 10000}, {3000, 16000, 6000}, {20000, 16000, 16000},
        {16000, 16000, 16000}, {8000, 5000, 6000}, {100000, 32000, 32000},
    };
    // The floor of 6000 wins over the limit: 3000 gives 6000, 20000 under 16000 gives 16000, and
    // 8000 under 5000 still gives 6000.
    for (const auto& c : cases)
        EXPECT_EQ(RemoteCommand::ClampCurrent(c.sent, c.maxLadeStrom), c.applied)
            << c.sent << " max " << c.maxLadeStrom;
    // The log names the value applied and where it came from, not the one sent.
    RemoteCommand command;
    command.kind = RemoteCommand::Kind::Ladestrom;
    command.strom = 5999;
    command.quelle = "Statusseite 192.0.2.7";
    // LogText prints its argument, not strom: 5999 clamped against 16000 becomes 6000.
    EXPECT_EQ(command.LogText(RemoteCommand::ClampCurrent(command.strom, 16000)),
              wxString::FromUTF8("Fernsteuerung über Statusseite 192.0.2.7: Ladestrom 6000 mA"));
}
