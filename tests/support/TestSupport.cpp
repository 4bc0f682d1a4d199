// Helpers shared by the tests.
#include "TestSupport.h"
#include "Clock.h"
#include "DeviceWatch.h"
#include "ControlThread.h"
#include "KEBAP30.h"
#include "KebaPacing.h"
#include "Messzyklus.h"
#include "WindowState.h"
#include "NET.h"
#include "OrventoFrame.h"
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/utils.h>

void ScratchDirTest::SetUp() {
    char cwd[4096];
    previousDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    // mkdtemp rewrites the Xs in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/orvento-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    dir = made;
    // Relative file names of the program and of the test now land in the scratch directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Globals start at their start values whatever the previous test left.
    ResetGlobals();
}

void ScratchDirTest::TearDown() {
    // Again at the end, so hooks and test clocks set by this test are cleared before the next one.
    ResetGlobals();
    // When the old directory cannot be entered again, the scratch directory is left as it is.
    if (chdir(previousDir.c_str()) != 0) return;
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
}

void ResetGlobals() {
    Steuerung.Reset();
    Messzyklus::Reset();
    Anlagenkonfig = OrventoFrame::CONFIG();
    Startwerte();
    Regelung = cRegelung();
    SliderValue = 0;
    Produktion = Verbrauch = Kombiniert = false;
    OrventoFrame::config = OrventoFrame::CONFIG();
    NET::commandHook = nullptr;
    Clock::SetForTesting(nullptr);
    Clock::SetMonoForTesting(nullptr);
    DeviceWatch::ResetAll();
    P30.ResetForTesting();
    KebaPacing::SetSleeperForTesting(nullptr);
}

std::string ReadFileBytes(const std::string& path) {
    // A missing file leaves the stream failed; the insertion then copies nothing and "" comes
    // back.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> ReadFileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void PumpEvents(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // At most 1000 rounds of a yield and a 2 ms sleep; 50 ms gives about 25 rounds, fewer when the
    // yields take time.
    for (int round = 0; round < 1000 && std::chrono::steady_clock::now() < end; ++round) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A final yield, so even 0 ms processes pending events once.
    wxYield();
}

std::string SourcePath(const std::string& relative) {
    return std::string(ORVENTO_SOURCE_DIR) + "/" + relative;
}
