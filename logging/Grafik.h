// History chart window: the energy log and live samples drawn as stacked power areas.
#pragma once
#include "EnergyLog.h"
#include "GrafikGeometry.h"
#include <cstdint>
#include <vector>
#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxDC;

// The chart of power flows over a chosen time window, refreshed every 2000 ms.
class Grafik : public wxFrame {
public:
    Grafik(wxWindow* parent, wxWindowID id = -1);
    virtual ~Grafik();

    // Loads "Energy.log" and starts the refresh timer.
    void OnInit();
    // Appends one energy-log line as a sample; a line whose time stamp does not parse is ignored.
    void ParseLog(wxString line);
    // Adds a live sample from the plant records and redraws.
    void OnTimer(wxTimerEvent& event);
    // The complete redraw into the kept picture, which the paint handler shows.
    void Line();
    // Opens the control panel on a click strictly inside "Anpassen".
    void OnLeftDown(wxMouseEvent& event);
    void SetAnzeigeSpanne(int hours);
    void OnPaint(wxPaintEvent& event);

    // The picture of the last redraw (what the window shows).
    const wxBitmap& Picture() const { return picture; }
    size_t SampleCount() const { return arrTimestamp.size(); }

    static const long TIMER_ID;  // allocated with the main window's identifiers

    wxDateTime Startzeit;
    wxDateTime Endzeit;
    long Starttime = 0;
    int i = 0;
    int Step = 0;
    int LastPoint = 0;
    wxPoint Origin;
    wxPoint ButtonTL, ButtonBR;
    wxSize ButtonSize = wxSize(90, 26);
    wxSize Size;
    int maxy = -100000, miny = 100000;
    int maxyalt = 0, minyalt = 0;
    int maxylimit = 0, minylimit = 0;
    long Now = 0;
    // Samples as parallel columns (seconds since the epoch, W); 32-bit values keep a year of
    // history small.
    std::vector<int32_t> arrTimestamp;
    std::vector<int32_t> arrHaus, arrNetz, arrSolar, arrWallbox, arrSpeicher;
    int AnzeigeSpanne = 12;
    bool Sichtbar = false;
    bool Folgen = true;
    bool Clear = false;
    bool Autoscale = true;
    int ClearDone = 0;
    wxTimer* m_timer = nullptr;

private:
    void AppendSample(const EnergySample& s);
    void PreparePicture();
    void DrawGroups(wxDC& dc, const YTransform& yt, const TimeWindow& tw);
    void DrawAxes(wxDC& dc, const YTransform& yt, int iMinline, int iMaxline);
    void DrawTimeAxis(wxDC& dc, const YTransform& yt, const TimeWindow& tw);
    void DrawButton(wxDC& dc, const YTransform& yt);

    wxBitmap picture;       // what the window shows; each redraw paints into it
    bool drawn = false;     // a redraw has placed the zero line and the button
    int drawnOriginY = 0;   // device y of the zero line in the picture
};
