// History chart window: loading the energy log, live samples and the redraw.
#include "Grafik.h"
#include "Clock.h"
#include "ControlThread.h"
#include "WindowState.h"
#include "GrafikControl.h"
#include "NumberText.h"
#include "ScreenPlacement.h"
#include <ctime>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/intl.h>

namespace {
// The colours are picked per band by the three Draw functions below, so the same colour can mark
// different flows in different modes.
const wxColour Orange(255, 178, 50), Gray(200, 200, 200), Black(0, 0, 0),
    lightRed(255, 200, 200), middleRed(255, 100, 100), Red(255, 0, 0), Cyan(0, 255, 255),
    lightGreen(0, 255, 0), Yellow(220, 220, 0), lightBlue(200, 200, 255),
    middleBlue(150, 150, 255), Blue(100, 100, 255);

// Samples kept beyond those of the log: an hour of live samples before the arrays grow (more
// would dominate the memory of a short log).
constexpr size_t kLiveReserve = 1800;

// One area between two boundaries, previous group to this one, filled and outlined alike.
void Area(wxDC& dc, const wxColour& colour, wxPoint a0, wxPoint b0, wxPoint b1, wxPoint a1) {
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    // The corners run down the previous column and back up the current one (a0, b0 at the last x,
    // b1, a1 at this x), so the quadrilateral never crosses itself.
    wxPoint corners[4] = {a0, b0, b1, a1};
    dc.DrawPolygon(4, corners);
}

// The cast to long long makes the argument match %lld even where int64_t is long.
wxString Num(int64_t value) { return wxString::Format("%lld", static_cast<long long>(value)); }

// wxDateTime holds milliseconds since the epoch; C++ division truncates toward zero, so a negative
// remainder steps one second down to give the floor, e.g. -1500 ms gives -1 - 1 = -2 s.
int64_t Ticks(const wxDateTime& dt) {
    const long long ms = dt.GetValue().GetValue();
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

wxDateTime FromTicks(int64_t ticks) { return wxDateTime(wxLongLong(ticks * 1000)); }

// localtime_r fills the caller's struct instead of a shared static buffer.
struct tm Local(int64_t ticks) {
    const time_t t = static_cast<time_t>(ticks);
    struct tm local {};
    localtime_r(&t, &local);
    return local;
}

// Combined flows: the stack starts at the grid value.
struct KombiniertPoints {
    wxPoint solar, netz, hausSpeicher, haus, wallbSpeicher, wallb, speicher, abregelung;
};

// A band is skipped only when its two boundaries coincide at both ends, so bands of zero height
// cost no polygon. The grid area is drawn from device y 0, where DrawAxes draws the black line,
// whenever either end of the grid boundary lies above it.
void DrawKombiniert(wxDC& dc, const KombiniertPoints& L, const KombiniertPoints& C) {
    if (C.netz != C.haus || L.netz != L.haus)
        Area(dc, lightRed, L.netz, L.hausSpeicher, C.hausSpeicher, C.netz);
    if (L.haus != L.hausSpeicher || C.haus != C.hausSpeicher)
        Area(dc, Red, L.hausSpeicher, L.haus, C.haus, C.hausSpeicher);
    if (L.haus != L.wallbSpeicher || C.wallbSpeicher != C.haus)
        Area(dc, lightBlue, L.haus, L.wallbSpeicher, C.wallbSpeicher, C.haus);
    if (L.wallb != L.wallbSpeicher || C.wallbSpeicher != C.wallb)
        Area(dc, Blue, L.wallbSpeicher, L.wallb, C.wallb, C.wallbSpeicher);
    if (L.wallb != L.speicher || C.speicher != C.wallb)
        Area(dc, lightGreen, L.wallb, L.speicher, C.speicher, C.wallb);
    if (L.solar != L.speicher || C.speicher != C.solar)
        Area(dc, Yellow, L.speicher, L.solar, C.solar, C.speicher);
    if (C.netz.y < 0 || L.netz.y < 0)
        Area(dc, Orange, wxPoint(L.netz.x, 0), L.netz, C.netz, wxPoint(C.netz.x, 0));
    // Smaller y is higher on screen, so the curtailment line appears only where solar reaches
    // above it at both ends of the step.
    if (L.solar.y < L.abregelung.y && C.solar.y < C.abregelung.y) {
        dc.SetPen(wxPen(Black, 1));
        dc.DrawLine(L.abregelung, C.abregelung);
    }
}

struct ProduktionPoints {
    wxPoint solar, netz, speicher, wallb, nullpunkt;
};

// Four bands stacked upward from the zero line, each between the boundary of the band below and
// its own. Unlike the combined mode they are drawn even at zero height.
void DrawProduktion(wxDC& dc, const ProduktionPoints& L, const ProduktionPoints& C) {
    Area(dc, Red, L.nullpunkt, L.wallb, C.wallb, C.nullpunkt);
    Area(dc, Blue, L.wallb, L.speicher, C.speicher, C.wallb);
    Area(dc, lightGreen, L.speicher, L.netz, C.netz, C.speicher);
    Area(dc, Orange, L.netz, L.solar, C.solar, C.netz);
}

struct VerbrauchPoints {
    wxPoint haus, hausSpeicher, hausSolar, wallb, wallbSpeicher, wallbSolar, nullpunkt;
};

// Six bands stacked from the zero line: house, then the house shares from storage and solar, then
// the wallbox with its shares.
void DrawVerbrauch(wxDC& dc, const VerbrauchPoints& L, const VerbrauchPoints& C) {
    Area(dc, Red, L.nullpunkt, L.haus, C.haus, C.nullpunkt);
    Area(dc, middleRed, L.haus, L.hausSpeicher, C.hausSpeicher, C.haus);
    Area(dc, lightRed, L.hausSpeicher, L.hausSolar, C.hausSolar, C.hausSpeicher);
    Area(dc, Blue, L.hausSolar, L.wallb, C.wallb, C.hausSolar);
    Area(dc, middleBlue, L.wallb, L.wallbSpeicher, C.wallbSpeicher, C.wallb);
    Area(dc, lightBlue, L.wallbSpeicher, L.wallbSolar, C.wallbSolar, C.wallbSpeicher);
}
}  // namespace

Grafik::Grafik(wxWindow* parent, wxWindowID id) {
    Create(parent, id, _("Grafischer Verlauf"), wxDefaultPosition, wxSize(800, 440),
           wxDEFAULT_FRAME_STYLE);
    MoveOntoScreen(this, wxPoint(810, 0));
    // The paint handler covers the whole client area with the kept picture.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The timer events are bound to TIMER_ID only, and the timer itself is created in OnInit, so
    // nothing ticks before OnInit has run.
    Bind(wxEVT_LEFT_DOWN, &Grafik::OnLeftDown, this);
    Bind(wxEVT_PAINT, &Grafik::OnPaint, this);
    Bind(wxEVT_TIMER, &Grafik::OnTimer, this, TIMER_ID);
}

Grafik::~Grafik() {
    // The control panel writes into this chart when it goes, so it goes first.
    DestroyChildren();
    // Stopping before deleting keeps a pending tick from reaching a frame that is half destroyed.
    if (m_timer) {
        m_timer->Stop();
        delete m_timer;
        m_timer = nullptr;
    }
    Grafikoffen = false;
}

// The six columns are pushed together so that index k means the same sample in each; DrawGroups
// takes the length of arrTimestamp as the count for all of them. The stamp's seconds are not kept.
void Grafik::AppendSample(const EnergySample& s) {
    arrTimestamp.push_back(s.time);
    arrHaus.push_back(s.haus);
    arrNetz.push_back(s.netz);
    arrSolar.push_back(s.solar);
    arrWallbox.push_back(s.wallbox);
    arrSpeicher.push_back(s.speicher);
}

void Grafik::OnInit() {
    Starttime = Clock::Now();
    Step = 0;
    i = 0;
    // The range starts inverted, so the first group that is scaled sets both ends.
    miny = 100000;
    maxy = -100000;
    Origin = wxPoint(0, 0);
    const wxString log = "Energy.log";
    if (wxFileExists(log)) {
        // A record takes at least 85 bytes; reserving by the file's size keeps the columns
        // from doubling while they fill.
        const size_t expected = arrTimestamp.size() +
                                static_cast<size_t>(wxFileName::GetSize(log).GetValue() / 85) +
                                kLiveReserve;
        for (auto* column : {&arrTimestamp, &arrHaus, &arrNetz, &arrSolar, &arrWallbox,
                             &arrSpeicher})
            column->reserve(expected);
        // The result is ignored: after a read error the records read up to that point stay in the
        // columns.
        ReadEnergyLogFile(log, [this](const EnergySample& s) { AppendSample(s); });
    }
    Sichtbar = false;
    Endzeit = FromTicks(Clock::Now());
    AnzeigeSpanne = 12;
    Folgen = true;
    Clear = false;
    Autoscale = true;
    // The timer is created once; a repeated OnInit only restarts it.
    if (!m_timer) m_timer = new wxTimer(this, TIMER_ID);
    m_timer->Start(2000);
    Produktion = false;
    Verbrauch = false;
    Kombiniert = true;
}

void Grafik::ParseLog(wxString line) {
    EnergySample s;
    // A line that does not parse is dropped without notice.
    if (ParseEnergyLine(line, s)) AppendSample(s);
}

void Grafik::OnTimer(wxTimerEvent&) {
    // The client size is captured here, once per tick, and PreparePicture, Line and the Draw
    // methods all use this value.
    Size = GetClientSize();
    Now = Clock::Now();
    ++Step;
    const Snapshot shown = Steuerung.Current();
    EnergySample s;
    // Live powers are truncated to whole W, as the log stores them.
    s.haus = TruncInt(shown.Haus.Leistung);
    s.netz = TruncInt(shown.Netz.Leistung);
    s.solar = TruncInt(shown.Solar.Leistung);
    s.speicher = TruncInt(shown.Speicher.Leistung);
    s.wallbox = TruncInt(shown.WallboxV.actLeistung);
    s.time = Clock::Now();
    AppendSample(s);
    Line();
}

void Grafik::SetAnzeigeSpanne(int hours) { AnzeigeSpanne = hours; }

void Grafik::PreparePicture() {
    // A bitmap needs at least 1×1 pixels, so a minimised window still gets a valid picture.
    const wxSize size(std::max(Size.x, 1), std::max(Size.y, 1));
    const wxBrush background(GetBackgroundColour());
    if (!picture.IsOk() || picture.GetSize() != size) {
        // A new size keeps what was drawn, as a window that grows keeps its contents.
        wxBitmap fresh(size);
        wxMemoryDC dc(fresh);
        dc.SetBackground(background);
        dc.Clear();
        if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0);
        dc.SelectObject(wxNullBitmap);
        picture = fresh;
    }
    // When following, or after a setting has changed, the picture is wiped. Otherwise each redraw
    // paints over the last one.
    if (Folgen || Clear) {
        wxMemoryDC dc(picture);
        dc.SetBackground(background);
        dc.Clear();
        Clear = false;
        ClearDone = 1;
    }
}

void Grafik::Line() {
    PreparePicture();
    wxMemoryDC dc(picture);
    // Areas of one colour meet edge to edge; without smoothing they meet without seams, and
    // the redraw stays fast with a long history.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetFont(GetFont());
    // With manual scaling the panel's limits replace the measured range before the transform is
    // built.
    if (!Autoscale) {
        maxy = maxylimit;
        miny = minylimit;
    }
    // The transform is built from the range measured during the previous redraw, because this
    // redraw measures its own range only while it draws.
    const YTransform yt = MakeYTransform(miny, maxy, Size.y);
    dc.SetDeviceOrigin(0, yt.originY);
    // These keep the ends this transform was built with; the axis labels need them after miny and
    // maxy are measured anew.
    const int iMinline = miny, iMaxline = maxy;
    if (Autoscale) {
        miny = 100000;
        maxy = -100000;
    }
    // When not following, Endzeit stays where the panel put it; an invalid value falls back to
    // now.
    if (Folgen || !Endzeit.IsValid()) Endzeit = FromTicks(Clock::Now());
    const TimeWindow tw = MakeTimeWindow(Ticks(Endzeit), AnzeigeSpanne, Size.x);
    Startzeit = FromTicks(tw.start);
    DrawGroups(dc, yt, tw);
    DrawAxes(dc, yt, iMinline, iMaxline);
    DrawTimeAxis(dc, yt, tw);
    DrawButton(dc, yt);
    dc.SelectObject(wxNullBitmap);
    // A changed range means the next picture is drawn at another scale, so Clear has it wiped
    // first.
    if (maxy != maxyalt || miny != minyalt) Clear = true;
    maxyalt = maxy;
    minyalt = miny;
    drawn = true;
    // OnLeftDown measures clicks against this origin, the one the button was drawn with.
    drawnOriginY = yt.originY;
    // false skips the background erase; OnPaint covers the whole area with the picture.
    Refresh(false);
}

void Grafik::DrawGroups(wxDC& dc, const YTransform& yt, const TimeWindow& tw) {
    // The column pointers stay valid only for this call, since a later AppendSample may reallocate
    // the vectors.
    SampleColumns columns;
    columns.time = arrTimestamp.data();
    columns.haus = arrHaus.data();
    columns.netz = arrNetz.data();
    columns.solar = arrSolar.data();
    columns.wallbox = arrWallbox.data();
    columns.speicher = arrSpeicher.data();
    columns.count = arrTimestamp.size();
    const std::vector<GroupMeans> groups = GroupSamples(columns, tw.start, tw.end);
    if (groups.empty()) return;  // the title stays as it was
    // The first group is joined to points left at their defaults.
    KombiniertPoints kLast{}, kNow{};
    ProduktionPoints pLast{}, pNow{};
    VerbrauchPoints vLast{}, vNow{};
    for (const GroupMeans& g : groups) {
        const int x = tw.X(g.time);
        auto at = [&](int64_t value) { return wxPoint(x, yt.Y(value)); };
        // Kombiniert takes precedence over Produktion, and Produktion over Verbrauch; with none of
        // them set nothing is drawn and the title is left alone.
        if (Kombiniert) {
            const KombiniertBounds b = BoundsKombiniert(g);
            // In the combined mode the range is widened only under Autoscale; the other two modes
            // widen it on every group.
            if (Autoscale) ScaleKombiniert(g, miny, maxy);
            kNow = {at(b.solar), at(b.netz), at(b.hausSpeicher), at(b.haus),
                    at(b.wallbSpeicher), at(b.wallb), at(b.speicher), at(b.abregelung)};
            DrawKombiniert(dc, kLast, kNow);
            kLast = kNow;
        } else if (Produktion) {
            const ProduktionBounds b = BoundsProduktion(g);
            ScaleProduktion(g, miny, maxy);
            pNow = {at(b.solar), at(b.netz), at(b.speicher), at(b.wallb), at(0)};
            DrawProduktion(dc, pLast, pNow);
            pLast = pNow;
        } else if (Verbrauch) {
            const VerbrauchBounds b = BoundsVerbrauch(g);
            ScaleVerbrauch(b, miny, maxy);
            vNow = {at(b.haus), at(b.hausSpeicher), at(b.hausSolar), at(b.wallb),
                    at(b.wallbSpeicher), at(b.wallbSolar), at(0)};
            DrawVerbrauch(dc, vLast, vNow);
            vLast = vNow;
        }
    }
    if (Kombiniert) SetTitle(_("Kombinierte Anzeige"));
    else if (Produktion) SetTitle(_("Produktion"));
    else if (Verbrauch) SetTitle(_("Verbrauch"));
}

// Labels show the negated stored value, the convention the control panel also uses for its limits.
// The cyan lines mark the range just measured, placed with the transform of the old range.
void Grafik::DrawAxes(wxDC& dc, const YTransform& yt, int iMinline, int iMaxline) {
    dc.SetPen(wxPen(Black, 1));
    dc.DrawLine(0, 0, Size.x, 0);
    dc.SetPen(wxPen(Cyan, 1));
    dc.DrawLine(0, yt.Y(miny), Size.x, yt.Y(miny));
    dc.DrawLine(0, yt.Y(maxy), Size.x, yt.Y(maxy));
    dc.SetPen(wxPen(Gray, 1));
    for (const GridLine& line : GridLines(miny, maxy, yt, Size.y)) {
        dc.DrawLine(0, line.y, Size.x, line.y);
        if (line.label) dc.DrawText(Num(-line.value), 20, line.y);
    }
    dc.DrawText(Num(-static_cast<int64_t>(iMinline)), 20, yt.Y(iMinline));
    // The upper-end label is drawn 20 px higher than its line.
    dc.DrawText(Num(-static_cast<int64_t>(iMaxline)), 20, yt.Y(iMaxline) - 20);
}

// Each pixel column is turned into a time and then into local time, so hour lines follow clock
// changes as well. A column with the same second as its neighbour reuses the previous conversion,
// and the first column is compared with the window's end.
void Grafik::DrawTimeAxis(wxDC& dc, const YTransform& yt, const TimeWindow& tw) {
    const int pph = PixelsPerHour(Size.x, AnzeigeSpanne);
    const int labelY = HourLabelY(yt.originY, Size.y);
    dc.SetPen(wxPen(Gray, 1));
    struct tm previous = Local(tw.end);
    int64_t previousTime = tw.end;
    for (int x = 0; x < Size.x; ++x) {
        const int64_t t = tw.ColumnTime(x);
        const struct tm now = t == previousTime ? previous : Local(t);
        if (now.tm_hour != previous.tm_hour) {
            if (HourGetsLine(pph, now.tm_hour)) {
                // The hour line spans the whole client height; the device origin is shifted by
                // originY, so it runs from -originY to Size.y - originY.
                dc.DrawLine(x, -yt.originY, x, Size.y - yt.originY);
                dc.DrawText(Num(now.tm_hour), x - 20, labelY);
            }
        } else if (MinuteGetsTick(AnzeigeSpanne, now.tm_min) && now.tm_min != previous.tm_min) {
            // Minute ticks reach 10 px to either side of the zero line.
            dc.DrawLine(x, 10, x, -10);
        }
        previous = now;
        previousTime = t;
    }
}

void Grafik::DrawButton(wxDC& dc, const YTransform& yt) {
    // The corners are kept in picture coordinates, relative to the zero line, for the hit test in
    // OnLeftDown.
    ButtonTL = ButtonTopLeft(yt.originY, Size.y);
    ButtonSize = wxSize(90, 26);
    ButtonBR = ButtonTL + ButtonSize;
    dc.SetPen(wxPen(wxColour(100, 100, 100), 1));
    dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
    dc.DrawRectangle(ButtonTL, ButtonSize);
    dc.DrawText(_("Anpassen"), ButtonTL + wxPoint(6, 3));
}

void Grafik::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0);
}

void Grafik::OnLeftDown(wxMouseEvent& event) {
    // Skip lets the click go on to the default handling as well.
    event.Skip();
    // The click is measured against the picture on screen: after a redraw that measured a new
    // scale, the ends already differ from those the rectangle was placed with.
    const int originY = drawn ? drawnOriginY : MakeYTransform(miny, maxy, Size.y).originY;
    // Subtracting the origin turns window y into the picture coordinates the button was stored in.
    const wxPoint click(event.GetX(), event.GetY() - originY);
    const bool inside = click.x > ButtonTL.x && click.x < ButtonBR.x && click.y > ButtonTL.y &&
                        click.y < ButtonBR.y;
    // Sichtbar limits the chart to one panel; the panel's destructor clears it again.
    if (!inside || Sichtbar) return;
    Sichtbar = true;
    // As a child of the chart, the panel is destroyed by DestroyChildren when the chart closes.
    GrafikControl* panel = new GrafikControl(this, -1);
    panel->OnInit();
    panel->Show();
}
