// Tests of the history chart: reading the energy log, groups, mode boundaries, time axis,
// scale transform and the picture each mode draws.
#include "Clock.h"
#include "EnergyLog.h"
#include "WindowState.h"
#include "Grafik.h"
#include "GrafikGeometry.h"
#include "OrventoFrame.h"
#include "SunnyDayFixture.h"
#include "TestSupport.h"
#include "TextFiles.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <wx/image.h>

namespace {
const char kGoodLine[] =
    "06-12-2026 13:05:42 Solar: 4210 Netz: -2070 Batterie: 1500 Haus: 640 Wallbox_P: 0 "
    "Wallbox_Rel: 0";

int64_t LocalTicks(int d, int mo, int y, int h, int mi, int s) {
    return LocalMidnight(d, mo, y) + h * 3600 + mi * 60 + s;  // no clock change on these days
}

// Whole chart in a scratch directory, not shown, with the refresh timer stopped.
class ChartTest : public ScratchDirTest {
protected:
    void TearDown() override {
        if (chart) chart->Destroy();
        chart = nullptr;
        PumpEvents(10);
        ScratchDirTest::TearDown();
    }
    Grafik& Open() {
        chart = new Grafik(nullptr, -1);
        chart->OnInit();
        chart->m_timer->Stop();
        return *chart;
    }
    Grafik* chart = nullptr;
};

// The picture's colour at a chart value in a column, read from the rendered bitmap.
wxColour PixelAt(const Grafik& g, int x, int64_t value) {
    const YTransform yt = MakeYTransform(g.miny, g.maxy, g.Size.y);
    const wxImage image = g.Picture().ConvertToImage();
    const int y = yt.originY + yt.Y(value);
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}
}  // namespace

// ---- reading records ---------------------------------------------------------------------

TEST(EnergyLineTest, ReadsLinesAsTheLogFormatDefines) {
    struct Case {
        const char* line;
        bool taken;
        int32_t solar, netz, speicher, haus, wallbox;
    } cases[] = {
        {kGoodLine, true, 4210, -2070, 1500, 640, 0},
        {"06-12-2026 13:05 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6",
         false, 0, 0, 0, 0, 0},
        {"31-02-2026 13:05:00 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 Wallbox_Rel: 6",
         false, 0, 0, 0, 0, 0},
        {"Programm gestartet", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
        {"06-12-2026 13:05:42 Solar: abc Netz: -x7 Batterie: 12kW Haus: +9 Wallbox_P: - "
         "Wallbox_Rel: 1",
         true, 0, 0, 12, 9, 0},
        // Torn inside the charging power ("77" of "7712"), or right after the last label:
        // a field is missing, the record is skipped.
        {"06-12-2026 13:05:42 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 77", false, 0, 0,
         0, 0, 0},
        {"06-12-2026 13:05:42 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 77 Wallbox_Rel",
         false, 0, 0, 0, 0, 0},
        {"06-12-2026 13:05:42 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 77 Wallbox_Rel: ",
         false, 0, 0, 0, 0, 0},
        {"06-12-2026 13:05:42 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_Rel: 7", false, 0, 0,
         0, 0, 0},
        // Torn inside the released power, which is not read: every value read is whole.
        {"06-12-2026 13:05:42 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 7712 Wallbox_Rel: "
         "2",
         true, 1, 2, 3, 4, 7712},
        // A record cut short by a crash before its charging power is skipped.
        {"06-12-2026 13:05:42 Solar: 5 Netz: 6 Batt", false, 0, 0, 0, 0, 0},
        {"06-12-2026 13:05:42 Solar: 5 Netz: 6 Batterie: 7 Haus: 8 Wallb", false, 0, 0, 0, 0, 0},
        {"06-12-2026 13:05:42 Solar: 99999999999 Netz: -99999999999 Batterie: 0 Haus: 0 "
         "Wallbox_P: 0 Wallbox_Rel: 0",
         true, INT32_MAX, INT32_MIN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EnergySample s;
        ASSERT_EQ(ParseEnergyLine(wxString::FromUTF8(c.line), s), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(s.solar, c.solar);
        EXPECT_EQ(s.netz, c.netz);
        EXPECT_EQ(s.speicher, c.speicher);
        EXPECT_EQ(s.haus, c.haus);
        EXPECT_EQ(s.wallbox, c.wallbox);
        EXPECT_EQ(s.time, LocalTicks(6, 12, 2026, 13, 5, 0)) << "seconds are set to 0";
    }
}

// The fast byte reader must give exactly what the text reader gives, also on the days the
// clocks change; near a change (an hour missing or coming twice) it leaves the line to the
// text reader.
TEST(EnergyLineTest, ByteReaderAgreesWithTextReaderAcrossClockChanges) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EnergyLineReader reader;
    int compared = 0, deferred = 0;
    for (const char* date : {"29-03-2026", "25-10-2026", "30-06-2026"}) {
        for (int minute = 0; minute < 1440; ++minute) {
            for (int second : {0, 37}) {
                char line[160];
                std::snprintf(line, sizeof line,
                              "%s %02d:%02d:%02d Solar: %d Netz: -3 Batterie: 4 Haus: 5 "
                              "Wallbox_P: 6 Wallbox_Rel: 7",
                              date, minute / 60, minute % 60, second, minute);
                EnergySample fast, text;
                const auto result = reader.Read(line, line + std::strlen(line), fast);
                ASSERT_TRUE(ParseEnergyLine(line, text)) << line;
                if (result == EnergyLineReader::NeedsText) {
                    ++deferred;
                    continue;
                }
                ASSERT_EQ(result, EnergyLineReader::Taken) << line;
                ASSERT_EQ(fast, text) << line;
                ++compared;
            }
        }
    }
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    // Only the hours around the two changes are deferred: at most 5 hours each.
    EXPECT_LE(deferred, 2 * 5 * 60 * 2);
    EXPECT_GE(compared, 3 * 1440 * 2 - 2 * 5 * 60 * 2);
}

TEST(EnergyLineTest, WholeLogSplitsLinesLikeTheOtherTextFiles) {
    const std::string good(kGoodLine);
    // Byte-order mark, CR LF, a lone CR, a broken line, a Latin-1 line, no final terminator.
    const std::string bytes = "\xEF\xBB\xBF" + good + "\r\n" + good + "\r" + "kaputt\n" +
                              "Fehler \xE4\n" + good;
    std::vector<EnergySample> fast;
    ReadEnergyLog(bytes, [&](const EnergySample& s) { fast.push_back(s); });
    std::vector<EnergySample> text;
    for (const wxString& line : DecodeLines(bytes)) {
        EnergySample s;
        if (ParseEnergyLine(line, s)) text.push_back(s);
    }
    ASSERT_EQ(fast.size(), 3u);
    EXPECT_EQ(fast, text);
    EXPECT_EQ(fast[2].solar, 4210);
}

// The file is read in pieces of 1 MiB; lines cut by a piece's end, a CR LF split between two
// pieces and a last line without terminator must come out as from the whole file.
class EnergyFileTest : public ScratchDirTest {};

TEST_F(EnergyFileTest, FileReadInPiecesGivesTheSameRecordsAsTheWholeFile) {
    const std::string good(kGoodLine);
    std::string bytes = "\xEF\xBB\xBF";
    struct tm day {};
    day.tm_mon = 5;
    day.tm_year = 126;
    for (int k = 0; bytes.size() < (1u << 20) - 300; ++k) {
        day.tm_mday = 1 + k / 1440;
        bytes += SunnyRecordLine(day, k % 1440);
    }
    bytes += "06-06-2026 10:00:00 Solar: 7 Netz: 8 Batterie: 9 Haus: 10 Wallbox_P: 11 x";
    bytes.append((1u << 20) - 1 - bytes.size(), ' ');  // its CR is the piece's last byte
    bytes += "\r\n" + good + "\r" + good + "\n\xE4\n";
    while (bytes.size() < (5u << 20) / 2) bytes += good + (bytes.size() % 3 ? "\n" : "\r\n");
    bytes += good;
    ASSERT_EQ(bytes[(1u << 20) - 1], '\r');
    WriteFileBytes("Energy.log", bytes);
    std::vector<EnergySample> pieces, whole;
    ASSERT_TRUE(ReadEnergyLogFile("Energy.log", [&](const EnergySample& s) { pieces.push_back(s); }));
    ReadEnergyLog(bytes, [&](const EnergySample& s) { whole.push_back(s); });
    ASSERT_GT(whole.size(), 20000u);
    EXPECT_EQ(pieces, whole);
    EXPECT_FALSE(ReadEnergyLogFile("Missing.log", [](const EnergySample&) {}));
}

TEST(EnergyLineTest, LeadingIntTakesSignAndDigitsOnly) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"42", 42}, {"  -17 W", -17}, {"+8", 8}, {"", 0}, {"-", 0}, {"x5", 0},
                 {"3.9", 3}, {"2147483648", INT32_MAX}, {"-2147483649", INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInt(c.text, c.text + std::strlen(c.text)), c.value) << c.text;
}

// ---- groups ------------------------------------------------------------------------------

namespace {
struct Columns {
    std::vector<int32_t> time, haus, netz, solar, wallbox, speicher;
    void Add(int32_t t, int32_t h) {
        time.push_back(t);
        haus.push_back(h);
        netz.push_back(-h);
        solar.push_back(2 * h);
        wallbox.push_back(0);
        speicher.push_back(h);
    }
    SampleColumns View() const {
        return {time.data(), haus.data(), netz.data(), solar.data(), wallbox.data(),
                speicher.data(), time.size()};
    }
};
}  // namespace

TEST(GroupTest, LogRecordsAMinuteApartFormOneGroupEach) {
    Columns c;
    const int32_t start = 1000000;
    for (int k = 0; k < 10; ++k) c.Add(start + 30 + 60 * k, 100 * k);
    const auto groups = GroupSamples(c.View(), start, start + 3600);
    // The first group also takes the record 60 s later (less than 120 s after the window's
    // start); from then on one record each. The newest record is never drawn.
    ASSERT_EQ(groups.size(), 8u);
    EXPECT_EQ(groups[0].haus, 50);
    EXPECT_EQ(groups[0].time, start + 90);
    for (size_t g = 1; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].haus, 100 * static_cast<int64_t>(g + 1));
        EXPECT_EQ(groups[g].solar, 200 * static_cast<int64_t>(g + 1));
    }
}

TEST(GroupTest, LiveSamplesTwoSecondsApartFormGroupsOf59) {
    Columns c;
    const int32_t start = 2000000;
    for (int k = 0; k <= 200; ++k) c.Add(start + 10 + 2 * k, k % 2 ? -3 : 1);
    const auto groups = GroupSamples(c.View(), start, start + 7200);
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[0].time, start + 10 + 2 * 54);  // start + 118 is the last below start + 120
    // Each later group: the 59 samples less than 120 s after the previous group's last one.
    EXPECT_EQ(groups[1].time - groups[0].time, 118);
    EXPECT_EQ(groups[2].time - groups[1].time, 118);
    // Means truncate toward zero: 30 samples of -3 and 29 of 1 give -61 / 59 = -1, not -2.
    EXPECT_EQ(groups[1].haus, -1);
}

TEST(GroupTest, SamplesOutsideTheWindowAreSkipped) {
    Columns c;
    c.Add(100, 1);
    c.Add(500, 2);   // the start itself is outside
    c.Add(700, 3);
    c.Add(1100, 4);  // the end itself is outside
    c.Add(1200, 5);
    EXPECT_EQ(GroupSamples(c.View(), 500, 1100).size(), 1u);
    EXPECT_TRUE(GroupSamples(c.View(), 5000, 6000).empty());
    Columns one;
    one.Add(700, 1);
    EXPECT_TRUE(GroupSamples(one.View(), 500, 1100).empty()) << "the newest sample is not drawn";
}

// ---- boundaries of the modes --------------------------------------------------------------

namespace {
GroupMeans Means(int64_t P, int64_t N, int64_t S, int64_t H, int64_t W) {
    GroupMeans g;
    g.solar = P;
    g.netz = N;
    g.speicher = S;
    g.haus = H;
    g.wallbox = W;
    return g;
}
}  // namespace

TEST(BoundsTest, KombiniertStacksFromTheGridValue) {
    struct Case {
        const char* name;
        GroupMeans g;
        KombiniertBounds b;
    } cases[] = {
        // Sunny noon: feed-in 893 W, house 600, car 4000, battery charging 2500.
        {"charging", Means(7993, -893, 2500, 600, 4000),
         {-7993, -893, -893, -1493, -1493, -5493, -7993, -6600}},
        // Evening: battery covers 700 of the 1200 W house, the grid 500.
        {"part from battery", Means(0, 500, -700, 1200, 0),
         {0, 1200, 500, 0, 0, 0, 0, -4000}},
        // Battery discharge larger than the house: house all light red, car from the rest.
        {"discharge above house", Means(0, 1800, -2000, 800, 3000),
         {0, 3800, 3000, 3000, 1800, 0, 0, -2300}},
        {"discharge above house, no car", Means(0, -300, -1500, 1200, 0),
         {0, 1200, 0, 0, 0, 0, 0, -3200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KombiniertBounds b = BoundsKombiniert(c.g);
        EXPECT_EQ(b.solar, c.b.solar);
        EXPECT_EQ(b.netz, c.b.netz);
        EXPECT_EQ(b.hausSpeicher, c.b.hausSpeicher);
        EXPECT_EQ(b.haus, c.b.haus);
        EXPECT_EQ(b.wallbSpeicher, c.b.wallbSpeicher);
        EXPECT_EQ(b.wallb, c.b.wallb);
        EXPECT_EQ(b.speicher, c.b.speicher);
        EXPECT_EQ(b.abregelung, c.b.abregelung);
    }
}

TEST(BoundsTest, KombiniertWidensTheMeasuredScale) {
    int miny = 100000, maxy = -100000;
    ScaleKombiniert(Means(7993, -893, 2500, 600, 4000), miny, maxy);
    EXPECT_EQ(miny, -7993);
    EXPECT_EQ(maxy, -893);
    ScaleKombiniert(Means(0, 500, -700, 1200, 0), miny, maxy);  // no sun: the grid counts
    EXPECT_EQ(miny, -7993);
    EXPECT_EQ(maxy, 1200);
    ScaleKombiniert(Means(0, -9000, 0, 0, 0), miny, maxy);
    EXPECT_EQ(miny, -9000);
    // Absurd readings clamp instead of overflowing.
    ScaleKombiniert(Means(INT32_MIN, INT32_MAX, INT32_MIN, 0, 0), miny, maxy);
    EXPECT_EQ(maxy, INT32_MAX);
}

TEST(BoundsTest, ProduktionSplitsTheSolarPower) {
    // Noon: 7993 W solar into house 600, car 4000, battery 2500 and feed-in 893.
    ProduktionBounds b = BoundsProduktion(Means(7993, -893, 2500, 600, 4000));
    EXPECT_EQ(b.solar, -7993);
    EXPECT_EQ(b.netz, -7100);
    EXPECT_EQ(b.speicher, -4600);
    EXPECT_EQ(b.wallb, -600);
    // Grid draw and a discharging battery add nothing; the car area never goes below zero.
    b = BoundsProduktion(Means(1000, 3500, -500, 600, 4000));
    EXPECT_EQ(b.netz, -1000);
    EXPECT_EQ(b.speicher, -1000);
    EXPECT_EQ(b.wallb, 0);
    int miny = -500, maxy = -3000;
    ScaleProduktion(Means(7993, 0, 0, 0, 0), miny, maxy);
    EXPECT_EQ(maxy, 100);
    EXPECT_EQ(miny, -7993);
}

TEST(BoundsTest, VerbrauchCoversSolarFirstThenBatteryThenGrid) {
    struct Case {
        const char* name;
        GroupMeans g;
        VerbrauchBounds b;
    } cases[] = {
        {"all solar", Means(7993, -893, 2500, 600, 4000), {0, 0, -600, -600, -600, -4600}},
        // House 1200: 300 solar, 900 battery; car 2000: 100 battery, 1900 grid.
        {"sun, battery, grid", Means(300, 1900, -1000, 1200, 2000),
         {0, -900, -1200, -3100, -3200, -3200}},
        {"grid only", Means(0, 350, 0, 350, 0), {-350, -350, -350, -350, -350, -350}},
        // Discharge larger than the house: the rest of the battery goes to the car.
        {"discharge above house", Means(0, 1800, -2000, 800, 3000),
         {0, -800, -800, -2600, -3800, -3800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VerbrauchBounds b = BoundsVerbrauch(c.g);
        EXPECT_EQ(b.haus, c.b.haus);
        EXPECT_EQ(b.hausSpeicher, c.b.hausSpeicher);
        EXPECT_EQ(b.hausSolar, c.b.hausSolar);
        EXPECT_EQ(b.wallb, c.b.wallb);
        EXPECT_EQ(b.wallbSpeicher, c.b.wallbSpeicher);
        EXPECT_EQ(b.wallbSolar, c.b.wallbSolar);
    }
    int miny = 100000, maxy = 0;
    ScaleVerbrauch(BoundsVerbrauch(cases[1].g), miny, maxy);
    EXPECT_EQ(miny, -3200);
    EXPECT_EQ(maxy, 100);
}

// ---- axes and transform ------------------------------------------------------------------

TEST(AxisTest, PixelsPerHourDecideWhichHoursGetLines) {
    EXPECT_EQ(PixelsPerHour(800, 12), 66);
    EXPECT_EQ(PixelsPerHour(800, 24), 33);
    EXPECT_EQ(PixelsPerHour(800, 0), 800) << "a span of 0 must not divide by zero";
    struct Case {
        int width, hours;
        const char* hoursWithLines;  // '1' for each hour 0..23 that gets a line
    } cases[] = {
        {800, 12, "111111111111111111111111"},   // pph 66
        {800, 24, "101010101010101010101010"},   // pph 33
        {800, 48, "100010001000100010001000"},   // pph 16
        {800, 96, "100000001000100010000000"},   // pph 8: 0, 8, 16 and, above 2, 12
        {800, 200, "100000000000100000000000"},  // pph 4
        {800, 400, "000000000000000000000000"},  // pph 2
    };
    for (const Case& c : cases) {
        const int pph = PixelsPerHour(c.width, c.hours);
        for (int hour = 0; hour < 24; ++hour)
            EXPECT_EQ(HourGetsLine(pph, hour), c.hoursWithLines[hour] == '1')
                << "span " << c.hours << " hour " << hour;
    }
    EXPECT_TRUE(MinuteGetsTick(12, 10));
    EXPECT_TRUE(MinuteGetsTick(12, 50));
    EXPECT_FALSE(MinuteGetsTick(12, 0));
    EXPECT_FALSE(MinuteGetsTick(12, 15));
    EXPECT_FALSE(MinuteGetsTick(13, 30)) << "no ticks beyond 12 hours";
}

TEST(AxisTest, TransformPlacesTheScaleEndsAndStaysFiniteForEqualEnds) {
    const YTransform t = MakeYTransform(-8000, 2000, 440);
    EXPECT_EQ(t.originY, 352);
    EXPECT_DOUBLE_EQ(t.yFaktor, 0.043);
    EXPECT_EQ(t.Y(-8000), -344);
    EXPECT_EQ(t.Y(2000), 86);
    for (int end : {-3000, 0, 5000}) {
        const YTransform same = MakeYTransform(end, end, 440);
        EXPECT_TRUE(std::isfinite(same.yFaktor)) << end;
        EXPECT_EQ(same.Y(-1000000000), -kCoordLimit);
    }
    // The first redraw after opening uses the start values 100000 and -100000.
    const YTransform start = MakeYTransform(100000, -100000, 440);
    EXPECT_EQ(start.originY, 220);
}

TEST(AxisTest, GridLinesStepByOneKilowattWithLabelsClearOfTheEnds) {
    const YTransform t = MakeYTransform(-3250, 2500, 440);
    const std::vector<GridLine> lines = GridLines(-3250, 2500, t, 440);
    std::vector<int64_t> values;
    for (const GridLine& l : lines) values.push_back(l.value);
    EXPECT_EQ(values, (std::vector<int64_t>{-1000, -2000, -3000, 1000, 2000}));
    // -3000 lies 19 px below the top line, 2000 lies 37 px above the bottom line: no labels.
    EXPECT_TRUE(lines[1].label);
    EXPECT_FALSE(lines[2].label);
    EXPECT_TRUE(lines[3].label);
    EXPECT_FALSE(lines[4].label);
    // A scale of absurd width still gives at most one line per visible pixel row.
    const YTransform wide = MakeYTransform(INT32_MIN, 100, 440);
    EXPECT_LE(GridLines(INT32_MIN, 100, wide, 440).size(), 450u);
}

TEST(AxisTest, AnpassenStaysInsideTheWindow) {
    EXPECT_EQ(ButtonTopLeft(200, 440), wxPoint(10, -13));
    EXPECT_EQ(ButtonTopLeft(430, 440), wxPoint(10, -16));  // bottom at the window's bottom
    EXPECT_EQ(ButtonTopLeft(5, 440), wxPoint(10, 8));      // top 13 px below the window's top
    EXPECT_EQ(HourLabelY(200, 440), 10);
    EXPECT_EQ(HourLabelY(430, 440), -20);
}

// ---- the window --------------------------------------------------------------------------

TEST_F(ChartTest, OpeningLoadsTheLogAndSetsTheStartState) {
    const std::string good(kGoodLine);
    WriteFileBytes("Energy.log", "\xEF\xBB\xBF" + good + "\r\nkaputt\r\n" + good + "\r\n");
    Produktion = true;
    Grafik& g = Open();
    ASSERT_EQ(g.SampleCount(), 2u);
    EXPECT_EQ(g.arrNetz[1], -2070);
    EXPECT_EQ(g.arrSpeicher[1], 1500);
    EXPECT_EQ(g.arrHaus[1], 640);
    EXPECT_TRUE(Kombiniert);
    EXPECT_FALSE(Produktion);
    EXPECT_TRUE(g.Folgen);
    EXPECT_TRUE(g.Autoscale);
    EXPECT_EQ(g.AnzeigeSpanne, 12);
    EXPECT_EQ(g.miny, 100000);
    EXPECT_EQ(g.maxy, -100000);
    EXPECT_EQ(g.GetTitle(), "Grafischer Verlauf");
    g.ParseLog("06-12-2026 13:06:59 Solar: 1 Netz: 2 Batterie: 3 Haus: 4 Wallbox_P: 5 "
               "Wallbox_Rel: 6");
    g.ParseLog("nonsense");
    ASSERT_EQ(g.SampleCount(), 3u);
    EXPECT_EQ(g.arrWallbox[2], 5);
    EXPECT_EQ(g.arrTimestamp[2], LocalTicks(6, 12, 2026, 13, 6, 0));
}

TEST_F(ChartTest, TickAddsATruncatedLiveSampleAndRedraws) {
    Clock::SetForTesting([] { return 1781000000; });
    Grafik& g = Open();
    g.SetClientSize(800, 440);
    Haus.Leistung = 612.9;
    Netz.Leistung = -45.7;
    Solar.Leistung = 3000.2;
    Speicher.Leistung = -1.5;
    WallboxV.actLeistung = 0.9;
    wxTimerEvent tick(*g.m_timer);
    g.OnTimer(tick);
    ASSERT_EQ(g.SampleCount(), 1u);
    EXPECT_EQ(g.arrHaus[0], 612);
    EXPECT_EQ(g.arrNetz[0], -45);
    EXPECT_EQ(g.arrSolar[0], 3000);
    EXPECT_EQ(g.arrSpeicher[0], -1);
    EXPECT_EQ(g.arrWallbox[0], 0);
    EXPECT_EQ(g.arrTimestamp[0], 1781000000);
    EXPECT_EQ(g.Size, g.GetClientSize());
    EXPECT_TRUE(g.Picture().IsOk());
    EXPECT_EQ(g.Picture().GetSize(), g.Size);
}

namespace {
// A day of records rendered at 800 x 440 over the whole day, the scale measured first.
void RenderSunnyDay(Grafik& g, bool& kombiniert) {
    Produktion = Verbrauch = Kombiniert = false;
    kombiniert = true;
    g.Size = wxSize(800, 440);
    g.Folgen = false;
    g.AnzeigeSpanne = 24;
    g.Endzeit = wxDateTime(wxLongLong((LocalMidnight(21, 6, 2026) + 86399) * 1000LL));
    g.Line();  // measures the scale
    g.Line();  // draws with it
}

int ColumnOf(const Grafik& g, int hour, int minute) {
    const TimeWindow tw = MakeTimeWindow(LocalMidnight(21, 6, 2026) + 86399, 24, g.Size.x);
    return tw.X(LocalMidnight(21, 6, 2026) + hour * 3600 + minute * 60);
}

int PeakSolar() {
    int peak = 0;
    for (int minute = 0; minute < 1440; ++minute)
        peak = std::max(peak, SunnyDayMinute(minute).solar);
    return peak;
}

const wxColour kOrange(255, 178, 50), kRed(255, 0, 0), kBlue(100, 100, 255),
    kLightGreen(0, 255, 0), kLightRed(255, 200, 200), kMiddleRed(255, 100, 100),
    kLightBlue(200, 200, 255);
}  // namespace

class ChartPictureTest : public ChartTest {
protected:
    Grafik& OpenSunnyDay() {
        WriteFileBytes("Energy.log", SunnyDaysLog(21, 6, 2026, 1));
        Grafik& g = Open();
        EXPECT_EQ(g.SampleCount(), 1440u);
        return g;
    }
};

TEST_F(ChartPictureTest, KombiniertDrawsEachFlowInItsColour) {
    Grafik& g = OpenSunnyDay();
    RenderSunnyDay(g, Kombiniert);
    EXPECT_EQ(g.GetTitle(), "Kombinierte Anzeige");
    EXPECT_EQ(g.miny, -PeakSolar());
    const SunnyMinute noon = SunnyDayMinute(13 * 60 + 10);
    const int x = ColumnOf(g, 13, 10);
    EXPECT_EQ(PixelAt(g, x, noon.netz / 2), kOrange) << "feed-in";
    EXPECT_EQ(PixelAt(g, x, noon.netz - noon.haus / 2), kRed) << "house";
    EXPECT_EQ(PixelAt(g, x, noon.netz - noon.haus - noon.wallboxP / 2), kBlue) << "car";
    EXPECT_EQ(PixelAt(g, x, noon.netz - noon.haus - noon.wallboxP - noon.batterie / 2),
              kLightGreen)
        << "battery charging";
    // Evening: the battery covers the whole house, below the zero line.
    EXPECT_EQ(PixelAt(g, ColumnOf(g, 21, 10), 600), kLightRed);
    // Before dawn with an empty battery: the house from the grid.
    EXPECT_EQ(PixelAt(g, ColumnOf(g, 5, 10), 175), kRed);
}

TEST_F(ChartPictureTest, ProduktionShowsWhereTheSolarPowerGoes) {
    Grafik& g = OpenSunnyDay();
    RenderSunnyDay(g, Produktion);
    EXPECT_EQ(g.GetTitle(), "Produktion");
    EXPECT_EQ(g.maxy, 100);
    const int x = ColumnOf(g, 13, 10);
    EXPECT_EQ(PixelAt(g, x, -300), kRed) << "house";
    EXPECT_EQ(PixelAt(g, x, -2600), kBlue) << "car";
    EXPECT_EQ(PixelAt(g, x, -5850), kLightGreen) << "battery";
    EXPECT_EQ(PixelAt(g, x, -7545), kOrange) << "feed-in";
}

TEST_F(ChartPictureTest, VerbrauchShowsWhereTheConsumptionComesFrom) {
    Grafik& g = OpenSunnyDay();
    RenderSunnyDay(g, Verbrauch);
    EXPECT_EQ(g.GetTitle(), "Verbrauch");
    const int x = ColumnOf(g, 13, 10);
    EXPECT_EQ(PixelAt(g, x, -300), kLightRed) << "house from solar";
    EXPECT_EQ(PixelAt(g, x, -2600), kLightBlue) << "car from solar";
    EXPECT_EQ(PixelAt(g, ColumnOf(g, 21, 10), -600), kMiddleRed) << "house from battery";
    EXPECT_EQ(PixelAt(g, ColumnOf(g, 5, 10), -175), kRed) << "house from grid";
}

TEST_F(ChartPictureTest, RedrawPaintsOverUnlessFollowOrClearAskToErase) {
    Grafik& g = OpenSunnyDay();
    RenderSunnyDay(g, Kombiniert);
    const int x = ColumnOf(g, 13, 10);
    const SunnyMinute noon = SunnyDayMinute(13 * 60 + 10);
    const int64_t car = noon.netz - noon.haus - noon.wallboxP / 2;
    ASSERT_EQ(PixelAt(g, x, car), kBlue);
    // Without samples the redraw adds only axes: the old areas stay in the picture.
    for (auto* column : {&g.arrTimestamp, &g.arrHaus, &g.arrNetz, &g.arrSolar, &g.arrWallbox,
                         &g.arrSpeicher})
        column->clear();
    g.Autoscale = false;
    g.maxylimit = g.maxy;
    g.minylimit = g.miny;
    g.Clear = false;
    g.Line();
    EXPECT_EQ(PixelAt(g, x, car), kBlue);
    g.Clear = true;
    g.Line();
    EXPECT_FALSE(g.Clear);
    EXPECT_NE(PixelAt(g, x, car), kBlue);
}

TEST_F(ChartPictureTest, FirstRedrawMeasuresTheScaleAndAsksForAnErase) {
    Grafik& g = OpenSunnyDay();
    g.Size = wxSize(800, 440);
    g.Folgen = false;
    g.AnzeigeSpanne = 24;
    g.Endzeit = wxDateTime(wxLongLong((LocalMidnight(21, 6, 2026) + 86399) * 1000LL));
    g.Line();
    EXPECT_TRUE(g.Clear);
    EXPECT_EQ(g.miny, -PeakSolar());
    g.Line();
    EXPECT_FALSE(g.Clear) << "the same data measures the same scale";
}

TEST_F(ChartPictureTest, EqualScaleEndsStillDraw) {
    Grafik& g = OpenSunnyDay();
    RenderSunnyDay(g, Kombiniert);
    g.Autoscale = false;
    g.maxylimit = g.minylimit = -3000;
    g.Line();
    EXPECT_TRUE(g.Picture().IsOk());
    EXPECT_LT(std::abs(g.ButtonTL.y), kCoordLimit);
}

TEST_F(ChartPictureTest, HourLinesFollowThePixelsPerHour) {
    Grafik& g = Open();
    g.Size = wxSize(800, 440);
    g.Folgen = false;
    const int64_t end = LocalMidnight(21, 6, 2026) + 18 * 3600;  // 18:00
    g.Endzeit = wxDateTime(wxLongLong(end * 1000));
    const wxColour gray(200, 200, 200);
    auto grayAtTop = [&](int hours, int hour) {
        const TimeWindow tw = MakeTimeWindow(end, hours, 800);
        int x = tw.X(LocalMidnight(21, 6, 2026) + hour * 3600);
        // The line sits at the first column of the new hour.
        while (tw.ColumnTime(x) < LocalMidnight(21, 6, 2026) + hour * 3600) ++x;
        const wxImage image = g.Picture().ConvertToImage();
        return wxColour(image.GetRed(x, 3), image.GetGreen(x, 3), image.GetBlue(x, 3)) == gray;
    };
    g.AnzeigeSpanne = 12;
    g.Clear = true;
    g.Line();
    EXPECT_TRUE(grayAtTop(12, 13));
    EXPECT_TRUE(grayAtTop(12, 14));
    g.AnzeigeSpanne = 24;
    g.Clear = true;
    g.Line();
    EXPECT_FALSE(grayAtTop(24, 13)) << "odd hours get no line at 33 pixels per hour";
    EXPECT_TRUE(grayAtTop(24, 14));
}

TEST_F(ChartTest, MenuOpensOneChartAtATime) {
    OrventoFrame* frame = new OrventoFrame(nullptr);
    wxCommandEvent menu;
    frame->OnGrafik(menu);
    frame->OnGrafik(menu);
    std::vector<Grafik*> charts;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* g = dynamic_cast<Grafik*>(w)) charts.push_back(g);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_TRUE(Grafikoffen);
    EXPECT_TRUE(charts[0]->IsShown());
    delete charts[0];
    EXPECT_FALSE(Grafikoffen) << "closing the chart lets the menu open it again";
    frame->Destroy();
    PumpEvents(10);
}
