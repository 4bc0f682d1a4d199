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
    for (const auto& c : cases) {
        const auto command = RemoteCommand::ParseCurrent(c.payload);
        EXPECT_EQ(command ? command->strom : 0, c.strom) << '"' << c.payload << '"';
        if (command) {
            EXPECT_EQ(command->kind, RemoteCommand::Kind::Ladestrom);
        }
    }
}

TEST(RemoteCommand, ModePayloads) {
    const struct {
        const char* payload;
        const char* logText;  // nullptr: ignored
    } cases[] = {
        {"sonne", "Fernsteuerung: Modus sonne"}, {"direkt", "Fernsteuerung: Modus direkt"},
        {" direkt\r\n", "Fernsteuerung: Modus direkt"}, {"Direkt", nullptr}, {"auto", nullptr},
        {"", nullptr}, {"sonnedirekt", nullptr}, {"1", nullptr},
    };
    for (const auto& c : cases) {
        const auto command = RemoteCommand::ParseMode(c.payload);
        ASSERT_EQ(command.has_value(), c.logText != nullptr) << '"' << c.payload << '"';
        if (command) {
            EXPECT_EQ(command->LogText(), c.logText);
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
    for (const auto& c : cases)
        EXPECT_EQ(RemoteCommand::ClampCurrent(c.sent, c.maxLadeStrom), c.applied)
            << c.sent << " max " << c.maxLadeStrom;
    RemoteCommand command;
    command.kind = RemoteCommand::Kind::Ladestrom;
    command.strom = 10000;
    EXPECT_EQ(command.LogText(), "Fernsteuerung: Ladestrom 10000 mA");
}
