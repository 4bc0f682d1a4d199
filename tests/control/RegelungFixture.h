// Fixture for the charge control tests: a pinned clock, a command recorder at the facade and
// helpers that read the log messages back.
#pragma once
#include "Clock.h"
#include "Globals.h"
#include "NET.h"
#include "TestSupport.h"
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using Commands = std::vector<std::string>;

// Every command that reaches the facade is recorded; a command answers 0 unless a prefix in
// `answers` says otherwise. Time only moves when the test moves it.
class RegelungFixture : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        InstallSeams();
    }

    // Start values, no logs and no recorded commands: for tables that run one case after another.
    void Fresh() {
        ResetGlobals();
        InstallSeams();
        sent.clear();
        answers.clear();
        // The open session kept for a restart goes too: each case starts a program afresh.
        for (const char* file : {"Event.log", "Session.log", "Error.log", "LaufendeSession.cfg"})
            std::remove(file);
    }

    void InstallSeams() {
        Clock::SetForTesting([this] { return now; });
        NET::commandHook = [this](const wxString& command) {
            const std::string text = command.ToStdString(wxConvUTF8);
            sent.push_back(text);
            for (const auto& [prefix, result] : answers)
                if (text.compare(0, prefix.size(), prefix) == 0) return result;
            return int32_t{0};
        };
    }

    // One measurement cycle as far as the control is concerned: the counter, then the run.
    int32_t Cycle() {
        RegelCounter += 1;
        return Regelung.regeln();
    }

    // The commands sent since the last call.
    Commands Take() {
        Commands taken;
        taken.swap(sent);
        return taken;
    }

    // The messages of a log without their "dd-mm-YYYY HH:MM " stamp.
    static Commands Messages(const std::string& file) {
        Commands messages;
        for (const std::string& line : ReadFileLines(file))
            messages.push_back(line.size() > 17 ? line.substr(17) : std::string("?") + line);
        return messages;
    }

    // A vehicle connected to an enabled station, its session released for ten minutes, in
    // solar-only mode with the start-up defaults and the slider at its 32 A maximum.
    void RunningSession() {
        Regelung.nurSonne = true;
        SliderValue = 22080;
        WallboxV.AutoVerbunden = true;
        WallboxV.entsperrt = true;
        Solar.BatterySOC = 50;
        Session.status = 2;
        Session.Startzeit = now - 600;
        Session.newtime = now - 2;
        Session.StartMono = int64_t{now - 600} * 1000;
        Session.newMono = int64_t{now} * 1000;  // the runs step 2 s from here
    }

    int32_t now = 1700000000;  // 14-11-2023, a fixed moment so the runs are reproducible
    Commands sent;
    std::map<std::string, int32_t> answers;
};
