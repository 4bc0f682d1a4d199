// Helpers shared by the tests: scratch directories, fresh records, small file utilities.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/string.h>

// Runs each test in its own empty working directory (the program keeps its files in the
// working directory) and restores every global record to its start value.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;

private:
    std::string previousDir;
};

// Sets every global plant record, counter and the configuration back to their start values.
void ResetGlobals();

// Whole file as bytes ("" when missing) and writing bytes for fixtures.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Lines of a file split at "\n" (the "\n" removed, a "\r" kept).
std::vector<std::string> ReadFileLines(const std::string& path);

// Processes pending events for a short moment (a bounded number of rounds, never a wait on
// the wall clock beyond the given milliseconds).
void PumpEvents(int milliseconds = 50);

// Absolute path of a file in the source tree.
std::string SourcePath(const std::string& relative);
