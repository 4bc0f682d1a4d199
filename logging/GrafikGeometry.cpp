// The history chart's computations without a window.
#include "GrafikGeometry.h"
#include <algorithm>
#include <cmath>

namespace {
// Truncates toward zero after clamping, so 2.7 gives 2 and -2.7 gives -2; the negated comparison
// is true for NaN, which therefore lands on -kCoordLimit.
int ClampCoord(double value) {
    if (!(value > -kCoordLimit)) return -kCoordLimit;  // also NaN
    if (value > kCoordLimit) return kCoordLimit;
    return static_cast<int>(std::trunc(value));
}

// Saturates a 64-bit sum to the int range, so an absurd group mean stored into miny or maxy pins
// at INT32_MIN or INT32_MAX instead of wrapping.
int ClampInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}
}  // namespace

int YTransform::Y(int64_t value) const { return ClampCoord(static_cast<double>(value) * yFaktor); }

// The span is taken in double so maxy - miny cannot overflow int. Example: miny -5000, maxy 1000,
// height 600 gives span 6000, originY 500 and yFaktor 590/6000, so Y(-5000) is -491 and miny sits
// 9 pixels below the top edge.
YTransform MakeYTransform(int miny, int maxy, int height) {
    double span = static_cast<double>(maxy) - miny;
    if (span == 0) span = 1000;
    YTransform t;
    t.originY = ClampCoord(-static_cast<double>(miny) * height / span);
    t.yFaktor = (height - 10) / span;
    return t;
}

int TimeWindow::X(int64_t time) const {
    return ClampCoord(static_cast<double>(time - start) * xFaktor);
}

// Inverse of X; a width of zero or less gives no usable factor, so every column maps to start.
int64_t TimeWindow::ColumnTime(int x) const {
    if (xFaktor <= 0) return start;
    return start + static_cast<int64_t>(std::trunc(x / xFaktor));
}

// Example: 24 hours over 1440 pixels gives 86400 s and xFaktor 1/60, one pixel per minute.
TimeWindow MakeTimeWindow(int64_t end, int hours, int width) {
    TimeWindow w;
    w.end = end;
    w.start = end - static_cast<int64_t>(std::max(hours, 1)) * 3600;
    w.xFaktor = static_cast<double>(width) / static_cast<double>(w.end - w.start);
    return w;
}

// Both loops stop before index count - 1, which is why the newest sample never joins a group;
// taken is at least 1 because the do-loop always takes sample k, so the divisions below are safe.
std::vector<GroupMeans> GroupSamples(const SampleColumns& s, int64_t start, int64_t end) {
    std::vector<GroupMeans> groups;
    int64_t lastStep = start;
    size_t k = 0;
    while (k + 1 < s.count) {
        const int64_t t = s.time[k];
        if (t <= start || t >= end) {
            ++k;
            continue;
        }
        int64_t haus = 0, netz = 0, solar = 0, wallbox = 0, speicher = 0, taken = 0;
        size_t j = k;
        do {
            haus += s.haus[j];
            netz += s.netz[j];
            solar += s.solar[j];
            wallbox += s.wallbox[j];
            speicher += s.speicher[j];
            ++taken;
            ++j;
        } while (j + 1 < s.count && s.time[j] < lastStep + 120);
        GroupMeans g;
        g.haus = haus / taken;
        g.netz = netz / taken;
        g.solar = solar / taken;
        g.wallbox = wallbox / taken;
        g.speicher = speicher / taken;
        g.time = s.time[j - 1];
        lastStep = g.time;
        groups.push_back(g);
        k = j;
    }
    return groups;
}

// Example of the last case: N 0, H 500, W 1000, S -1500 gives netz 1500, haus 1000, wallbSpeicher
// 0 (min of 1000 and 1000), wallb and speicher 0, and abregelung -2500.
KombiniertBounds BoundsKombiniert(const GroupMeans& g) {
    const int64_t N = g.netz, H = g.haus, W = g.wallbox, S = g.speicher, P = g.solar;
    KombiniertBounds b;
    b.solar = -P;
    b.abregelung = -(S + H + 3500);
    if (S >= 0) {
        b.netz = N;
        b.hausSpeicher = N;
        b.haus = N - H;
        b.wallbSpeicher = N - H;
        b.wallb = N - H - W;
        b.speicher = N - H - W - S;
    } else if (-S < H) {
        b.netz = N - S;
        b.hausSpeicher = N;
        b.haus = N - S - H;
        b.wallbSpeicher = N - S - H;
        b.wallb = N - S - H - W;
        b.speicher = b.wallb;
    } else {
        // The battery covers the whole house; what is left of it goes to the car first.
        const int64_t h = N - S - H;
        b.netz = N - S;
        b.hausSpeicher = h;
        b.haus = h;
        b.wallbSpeicher = W > 0 ? h - std::min(W, -(S + H)) : h;
        b.wallb = W > 0 ? h - W : h;
        b.speicher = b.wallb;
    }
    return b;
}

void ScaleKombiniert(const GroupMeans& g, int& miny, int& maxy) {
    miny = std::min<int>(miny, ClampInt(-g.solar));
    if (g.solar == 0) miny = std::min<int>(miny, ClampInt(g.netz));
    // With a negative speicher the top of the stack is netz - speicher, so the bottom end has to
    // reach that row.
    maxy = std::max<int>(maxy, ClampInt(g.speicher < 0 ? g.netz - g.speicher : g.netz));
}

ProduktionBounds BoundsProduktion(const GroupMeans& g) {
    ProduktionBounds b;
    b.solar = -g.solar;
    // A negative netz lowers the boundary; for example, solar 2000 and netz -300 give solar -2000
    // and netz -1700.
    b.netz = -g.solar - std::min<int64_t>(g.netz, 0);
    b.speicher = b.netz + std::max<int64_t>(g.speicher, 0);
    // Capped at zero, so the last band never reaches below the zero line.
    b.wallb = std::min<int64_t>(b.speicher + g.wallbox, 0);
    return b;
}

void ScaleProduktion(const GroupMeans& g, int& miny, int& maxy) {
    // The bottom end is fixed at 100 whatever was measured; only the top end follows the data.
    maxy = 100;
    miny = std::min<int>(miny, ClampInt(-g.solar));
}

namespace {
// Covers a demand from solar first, then from the battery; what is left comes from the grid.
void Cover(int64_t& demand, int64_t& solar, int64_t& battery, int64_t& fromSolar,
           int64_t& fromBattery) {
    // When solar alone covers the demand, fromBattery is not written, so callers must initialise
    // it; solar and battery are updated in place, so the house, covered first, takes them before
    // the wallbox.
    if (demand > solar) {
        fromSolar = solar;
        demand -= solar;
        solar = 0;
        if (demand > battery) {
            fromBattery = battery;
            demand -= battery;
            battery = 0;
        } else {
            fromBattery = demand;
            battery -= demand;
            demand = 0;
        }
    } else {
        fromSolar = demand;
        solar -= demand;
        demand = 0;
    }
}
}  // namespace

VerbrauchBounds BoundsVerbrauch(const GroupMeans& g) {
    int64_t P = g.solar, H = g.haus, W = g.wallbox;
    int64_t d = g.speicher <= 0 ? -g.speicher : 0;
    int64_t hausSolar = 0, hausSpeicher = 0, wallbSolar = 0, wallbSpeicher = 0;
    // Example: solar 1000, haus 1500, wallbox 800, speicher -300 gives hausSolar 1000 and
    // hausSpeicher 300, leaving 200 from the grid; the wallbox then takes all 800 from the grid.
    Cover(H, P, d, hausSolar, hausSpeicher);
    Cover(W, P, d, wallbSolar, wallbSpeicher);
    VerbrauchBounds b;
    b.haus = -H;
    b.hausSpeicher = b.haus - hausSpeicher;
    b.hausSolar = b.hausSpeicher - hausSolar;
    b.wallb = b.hausSolar - W;
    b.wallbSpeicher = b.wallb - wallbSpeicher;
    b.wallbSolar = b.wallbSpeicher - wallbSolar;
    return b;
}

void ScaleVerbrauch(const VerbrauchBounds& b, int& miny, int& maxy) {
    maxy = 100;
    // wallbSolar is the lowest boundary of the stack, so it alone decides the top end.
    miny = std::min<int>(miny, ClampInt(b.wallbSolar));
}

namespace {
// Lines value = sign * 1000 * j for j = 1 .. count, those visible, one per pixel row.
void AddGridLines(std::vector<GridLine>& out, int sign, int64_t count, const YTransform& t,
                  int height, int endY, int labelGap) {
    if (count <= 0) return;
    const double step = sign * 1000.0 * t.yFaktor;  // pixels between neighbouring lines
    int64_t from = 1, to = count;
    if (step == 0) {
        to = 1;  // all lines fall on the zero line
    } else {
        // Row j lies at originY + j * step; solving for rows between -2 and height + 2 gives the
        // range of j, swapped when step is negative.
        double lo = (-t.originY - 2.0) / step, hi = (height - t.originY + 2.0) / step;
        if (lo > hi) std::swap(lo, hi);
        if (hi < 1 || lo > static_cast<double>(count)) return;
        from = std::max<int64_t>(1, static_cast<int64_t>(std::floor(lo)));
        to = std::min<int64_t>(count, static_cast<int64_t>(std::ceil(hi)));
    }
    bool any = false;
    int lastY = 0;
    for (int64_t j = from; j <= to; ++j) {
        const int64_t value = sign * 1000 * j;
        const int y = t.Y(value);
        if (any && y == lastY) continue;
        any = true;
        lastY = y;
        // Upward lines need a gap below the top end, downward lines a gap above the bottom end, so
        // the label does not collide with the end value.
        const bool label = sign < 0 ? y - endY > labelGap : endY - y > labelGap;
        out.push_back({value, y, label});
    }
}
}  // namespace

std::vector<GridLine> GridLines(int miny, int maxy, const YTransform& t, int height) {
    std::vector<GridLine> lines;
    // Upward: one line per 1000 W while the counter from miny stays below -1000.
    const int64_t up = miny < -1000 ? (-1000 - static_cast<int64_t>(miny) + 999) / 1000 : 0;
    AddGridLines(lines, -1, up, t, height, t.Y(miny), 20);
    const int64_t down = maxy > 1000 ? (static_cast<int64_t>(maxy) - 1000 + 999) / 1000 : 0;
    AddGridLines(lines, +1, down, t, height, t.Y(maxy), 40);
    return lines;
}

int PixelsPerHour(int width, int hours) { return width / std::max(hours, 1); }

// Fewer pixels per hour thin the lines: 15 gives hours 0, 4, 8 and so on, 3 gives only 0 and 12,
// and 2 or fewer give none.
bool HourGetsLine(int pph, int hour) {
    return pph > 40 || (pph > 20 && hour % 2 == 0) || (pph > 10 && hour % 4 == 0) ||
           (pph > 5 && (hour == 0 || hour == 8 || hour == 16)) ||
           (pph > 2 && (hour == 0 || hour == 12));
}

bool MinuteGetsTick(int hours, int minute) {
    return hours <= 12 && minute % 10 == 0 && minute >= 10 && minute <= 50;
}

int HourLabelY(int originY, int height) {
    // The value is relative to the zero line: near or below the bottom it places the labels at
    // device row height - 30, otherwise 10 rows under the zero line.
    return originY > height - 30 ? height - originY - 30 : 10;
}

wxPoint ButtonTopLeft(int originY, int height) {
    int y = -13;
    if (originY > height - 26) y = height - originY - 26;
    // Checked last, so in a window too low for both rules the top edge wins and the rectangle
    // starts at device row 13.
    if (originY < 13) y = 13 - originY;
    return wxPoint(10, y);
}
