// libFuzzer target: the charge control fed with whatever the devices and the settings may
// hold (NaN, infinities, huge and negative readings) over a few cycles.
#include "Clock.h"
#include "Globals.h"
#include "NET.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// Pulls fixed-size values from the input; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    template <typename T>
    T Take() {
        T value{};
        const size_t n = std::min(sizeof value, size - offset);
        std::memcpy(&value, data + offset, n);
        offset += n;
        return value;
    }
    double Double() { return Take<double>(); }
    int32_t Int() { return Take<int32_t>(); }
    bool Flag() { return Take<uint8_t>() & 1; }
    bool Empty() const { return offset >= size; }

private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

int32_t now = 0;
bool badCommand = false;
bool exiting = false;  // the last run at exit sends nothing

bool Digits(const char* text) {
    if (*text == '-') ++text;
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Only the control's own vocabulary may reach the station, releases with a whole number.
int32_t Recorder(const wxString& command) {
    const std::string text = command.ToStdString();
    const bool known = text == "Start" || text == "enable" || text == "disable" ||
                       text.rfind("Anzeige ", 0) == 0 ||
                       (text.rfind("freigeben ", 0) == 0 && Digits(text.c_str() + 10));
    if (!known || exiting) badCommand = true;
    return 0;
}

void Settings(Input& in) {
    Regelung = cRegelung();
    Regelung.nurSonne = in.Flag();
    Regelung.initBilanz = in.Double();
    Regelung.Ladebilanz = in.Double();
    Regelung.maxBezug = in.Double();
    Regelung.maxLadeStrom = in.Double();
    Regelung.timerBezug = in.Double();
    Regelung.speicherFirst = in.Flag();
    Regelung.speicher2Car = in.Flag();
    Regelung.speicherMinimum = in.Int();
    Regelung.maxSpeicherEntladung = in.Double();
    SliderValue = in.Int();
    RegelCounter = in.Int();
    Session = SessionAnlage();
    Session.status = static_cast<int32_t>(static_cast<uint32_t>(in.Int()) % 6);
    Session.Startzeit = in.Int();
    Session.Endzeit = in.Int();
    Session.Summenspannung = in.Int();
    // It grows by 2 per run from 0: values near the int32 limit are out of reach.
    Session.NetzTimerBezug = static_cast<int32_t>(static_cast<uint32_t>(in.Int()) % 100000);
    Session.NetzTimerKeinBezug = in.Int();
    Session.Vorladung = in.Int();
    Session.ZielProzent = in.Int();
    Auto = cAuto();
    Auto.Daten.maxLadedauer = in.Double();
    Auto.Zuladung = in.Int();
    Session.TimerStarted = in.Flag();
    if (in.Flag()) Session.TimerTarget = wxDateTime(static_cast<time_t>(in.Int()));
    now = in.Int();
}

void Readings(Input& in) {
    WallboxV.Strom1 = in.Double();
    WallboxV.Strom2 = in.Double();
    WallboxV.Strom3 = in.Double();
    WallboxV.Spannung1 = in.Double();
    WallboxV.Spannung2 = in.Double();
    WallboxV.Spannung3 = in.Double();
    WallboxV.actLeistung = in.Double();
    WallboxV.EnergieSession = in.Double();
    WallboxV.entsperrt = in.Flag();
    WallboxV.AutoVerbunden = in.Flag();
    Solar.Notstrom = in.Flag() ? 1 : 0;
    Solar.BatterySOC = in.Int();
    Speicher.Leistung = in.Double();
    Netz.Leistung = in.Double();
    // Fresh, unread (the storage system failed) or not present.
    const int32_t statuses[] = {0, -9, -10, -8};
    Netz.Status = statuses[in.Take<uint8_t>() % 4];
    Speicher.Status = statuses[in.Take<uint8_t>() % 4];
    const int64_t next = int64_t{now} + in.Int() % 100000;
    now = next > INT32_MAX || next < INT32_MIN ? now : static_cast<int32_t>(next);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The control writes its logs to the working directory: keep them out of the tree.
    static char pattern[] = "/tmp/orvento-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    std::atexit([] {
        std::remove("Event.log");
        std::remove("Session.log");
        if (chdir("/tmp") == 0) rmdir(pattern);
    });
    Clock::SetForTesting([] { return now; });
    NET::commandHook = Recorder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    Settings(in);
    // Enough cycles for readings that fail long enough to stop solar-only charging.
    for (int cycle = 0; cycle < 20 && !in.Empty(); ++cycle) {
        Readings(in);
        RegelCounter += RegelCounter < INT32_MAX ? 1 : 0;
        const int32_t result = Regelung.regeln();
        if (result != 0 && result != -1 && result != -10) std::abort();
        if (Session.Summenspannung <= 0) std::abort();
        if (Session.status < 0 || Session.status > 5) std::abort();
        if (badCommand) std::abort();
        cRegelung::Dauertext(Session.Sessiondauer);
    }
    Regelung.HinweisAbholen();
    exiting = true;
    Regelung.LetzterLauf();
    exiting = false;
    if (badCommand) std::abort();
    std::remove("Event.log");
    std::remove("Session.log");
    return 0;
}
