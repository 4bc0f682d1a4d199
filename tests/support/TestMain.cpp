// Test entry point: starts the toolkit (tests run under Xvfb) and then GoogleTest.
#include "OrventoApp.h"
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override {
        UseUtf8Texts();
        wxInitAllImageHandlers();
        return true;
    }
};
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

namespace {
// Xvfb resets itself whenever its last client leaves and refuses connections meanwhile; with
// tests running side by side (ctest -j) one may start in that moment. So the test waits for the
// display (at most 5 s) and holds one connection of its own for its whole run: no reset can
// fall into it, nor into the programs it starts. Xlib is loaded with the toolkit already.
void* heldDisplay = nullptr;  // kept reachable: it is meant to stay open

void HoldDisplay() {
    using Open = void* (*)(const char*);
    const auto open = reinterpret_cast<Open>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    if (!open || !std::getenv("DISPLAY")) return;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if ((heldDisplay = open(nullptr))) return;  // open until the process ends
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Looked for before GoogleTest takes its own flags out of the command line.
bool OnlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    const bool listing = OnlyListing(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display, so the toolkit is not started.
    if (listing) return RUN_ALL_TESTS();
    HoldDisplay();
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (is DISPLAY set? run under xvfb-run -a)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
