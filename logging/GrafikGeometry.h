// The history chart's computations without a window: vertical transform, time window, groups
// of samples, the boundaries of each display mode, grid lines and the rules of the time axis.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include <wx/gdicmn.h>

// Logical coordinates stay inside this bound, so that absurd readings or a scale stepped to a
// sliver cannot overflow the drawing code; the visible window is far inside it.
constexpr int kCoordLimit = 2000000;

// Chart value (W) to pixel row. The axis points down: positive values below the zero line.
struct YTransform {
    int originY = 0;     // device y of the zero line
    double yFaktor = 0;  // pixels per W
    int Y(int64_t value) const;  // logical y, relative to the zero line
};
// miny is drawn at the top, maxy at the bottom. Equal ends would divide by zero; the scale then
// spans 1000 W from miny downwards.
YTransform MakeYTransform(int miny, int maxy, int height);

// The time window [start, end] spread over the window's width.
struct TimeWindow {
    int64_t start = 0, end = 0;  // seconds since the epoch
    double xFaktor = 0;          // pixels per second
    int X(int64_t time) const;
    int64_t ColumnTime(int x) const;  // time of a pixel column
};
// A span below one hour is taken as one hour (a span of 0 would divide by zero).
TimeWindow MakeTimeWindow(int64_t end, int hours, int width);

// The samples as parallel columns, oldest first.
struct SampleColumns {
    const int32_t* time = nullptr;
    const int32_t* haus = nullptr;
    const int32_t* netz = nullptr;
    const int32_t* solar = nullptr;
    const int32_t* wallbox = nullptr;
    const int32_t* speicher = nullptr;
    size_t count = 0;
};

// Means of one group of samples (W) and the time of its last sample.
struct GroupMeans {
    int64_t haus = 0, netz = 0, solar = 0, wallbox = 0, speicher = 0;
    int64_t time = 0;
};

// Groups the samples inside the window: a group starts at a sample strictly inside (start,
// end) and takes the following samples less than 120 s after the previous group's last
// sample. The newest sample is never drawn.
std::vector<GroupMeans> GroupSamples(const SampleColumns& samples, int64_t start, int64_t end);

// Boundaries of the combined flows, as chart values.
struct KombiniertBounds {
    int64_t solar, netz, hausSpeicher, haus, wallbSpeicher, wallb, speicher, abregelung;
};
KombiniertBounds BoundsKombiniert(const GroupMeans& g);
// Widens the measured scale ends by one group (auto scaling).
void ScaleKombiniert(const GroupMeans& g, int& miny, int& maxy);

// Where the production goes, all above the zero line.
struct ProduktionBounds {
    int64_t solar, netz, speicher, wallb;
};
ProduktionBounds BoundsProduktion(const GroupMeans& g);
void ScaleProduktion(const GroupMeans& g, int& miny, int& maxy);

// Where the consumption comes from: solar first, then the battery, the rest from the grid.
struct VerbrauchBounds {
    int64_t haus, hausSpeicher, hausSolar, wallb, wallbSpeicher, wallbSolar;
};
VerbrauchBounds BoundsVerbrauch(const GroupMeans& g);
void ScaleVerbrauch(const VerbrauchBounds& b, int& miny, int& maxy);

// One horizontal grid line every 1000 W, up from the zero line to miny and down to maxy.
struct GridLine {
    int64_t value;  // chart value
    int y;          // logical y
    bool label;     // far enough from the scale end to carry its label
};
// Only lines that can be seen in a window of the given height are returned, and one per pixel
// row, so that an absurd scale cannot stall the window.
std::vector<GridLine> GridLines(int miny, int maxy, const YTransform& t, int height);

// Time axis: pixels per hour, which hours get a line, which minutes a tick.
int PixelsPerHour(int width, int hours);
bool HourGetsLine(int pixelsPerHour, int hour);
bool MinuteGetsTick(int hours, int minute);
// Logical y of the hour labels: just below the zero line, or above the bottom edge.
int HourLabelY(int originY, int height);

// Top-left corner of the "Anpassen" rectangle (90 x 26): centred on the zero line at the left
// edge, kept inside the window when the zero line is near or beyond an edge.
wxPoint ButtonTopLeft(int originY, int height);
