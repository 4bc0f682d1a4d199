// Windows with a fixed position stay on small displays: the placement rule as a table, and the
// history chart on the display it gets under Xvfb.
#include "Globals.h"
#include "Grafik.h"
#include "ScreenPlacement.h"
#include "TestSupport.h"
#include <wx/display.h>

TEST(ScreenPlacement, KeepsWhatFitsAndMovesTheRestInside) {
    struct Case {
        const char* name;
        wxRect area;
        wxPoint wanted;
        wxSize window;
        wxPoint placed;
    } cases[] = {
        {"chart beside the main window on a wide display", {0, 0, 1920, 1080}, {810, 0},
         {800, 440}, {810, 0}},
        {"chart on the 800 x 480 panel", {0, 0, 800, 480}, {810, 0}, {800, 440}, {0, 0}},
        {"chart on 1280 x 800: moved left just enough", {0, 0, 1280, 800}, {810, 0},
         {800, 440}, {480, 0}},
        {"exactly at the right edge stays", {0, 0, 1610, 800}, {810, 0}, {800, 440}, {810, 0}},
        {"one pixel over moves by one", {0, 0, 1609, 800}, {810, 0}, {800, 440}, {809, 0}},
        {"below the bottom moves up", {0, 0, 800, 480}, {0, 300}, {452, 200}, {0, 280}},
        {"above and left of the area moves in", {0, 0, 800, 480}, {-50, -20}, {452, 200},
         {0, 0}},
        {"taller than the display: top edge", {0, 0, 800, 480}, {0, 40}, {800, 520}, {0, 0}},
        {"wider than the display: left edge", {0, 0, 800, 480}, {100, 0}, {1000, 300}, {0, 0}},
        {"work area below a top panel", {0, 36, 800, 444}, {0, 0}, {800, 300}, {0, 36}},
        {"second display right of the first", {1920, 0, 800, 480}, {810, 0}, {800, 440},
         {1920, 0}},
        {"inside the second display stays", {1920, 0, 1280, 800}, {2000, 100}, {800, 440},
         {2000, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceInside(c.area, c.wanted, c.window), c.placed);
    }
}

class ChartPlacementTest : public ScratchDirTest {};

// Under the test display the chart stands where the rule puts it, and all of it is visible.
TEST_F(ChartPlacementTest, ChartOpensInsideTheDisplay) {
    Grafik* chart = new Grafik(nullptr, -1);
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(chart->GetPosition(), PlaceInside(area, wxPoint(810, 0), chart->GetSize()));
    EXPECT_TRUE(area.Contains(chart->GetRect())) << "display " << area.width << "x"
                                                 << area.height;
    chart->Destroy();
    PumpEvents();
}
