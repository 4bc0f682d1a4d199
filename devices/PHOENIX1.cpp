// Phoenix Contact IEC 61851-1 charge controller client over the Modbus client.
#include "PHOENIX1.h"
#include "Globals.h"
#include "MODBUS.h"
#include "NumberText.h"
#include <algorithm>

namespace {
// Charging power of the phases the facade marked as used (current above 1000 mA), W.
double PhasePower(double maxcurrent) {
    double watts = 0;
    if (WallboxV.Strom1 > 1000) watts += WallboxV.Spannung1 * maxcurrent;
    if (WallboxV.Strom2 > 1000) watts += WallboxV.Spannung2 * maxcurrent;
    if (WallboxV.Strom3 > 1000) watts += WallboxV.Spannung3 * maxcurrent;
    return watts / 1000;
}

// The current setting register takes whole amperes in its low byte. A negative request would
// wrap to 250 A and more than 255 A to a small value, so both are held at the ends instead.
int32_t SettingAmperes(double milliamperes) {
    return std::clamp<int32_t>(TruncInt(milliamperes) / 1000, 0, 255);
}
}  // namespace

DeviceWatch& PHOENIX1::Watch() {
    static DeviceWatch watch("Phoenix");
    return watch;
}

int32_t PHOENIX1::ReadRegister(wxString ip) {
    DeviceWatch& watch = Watch();
    if (!watch.Due(ip)) return DeviceWatch::Absent;
    MODBUS bus;
    bus.quiet = true;
    if (watch.IsAnswering()) bus.answerWaitMs = MODBUS::AnsweringWaitMs;
    auto fail = [&](int32_t code) {
        bus.Close();
        watch.Failed(bus.lastError);
        return code;
    };
    int32_t connected = bus.Connect(ip);
    if (connected < 0) connected = bus.Connect(ip);
    if (connected < 0) {
        WallboxV.Status = connected;
        return fail(connected);
    }
    // Failures after the connection count downwards from the codes of the status table, so
    // a controller that stops answering mid-read shows as "timeout1" ... "timeout3".
    int32_t r = bus.Read(EVStatus);
    if (r != 0) return fail(r - 10);
    bus.Reg2EVstatus();
    r = bus.Read(ProxLadestrom);
    if (r != 0) return fail(r - 20);
    WallboxV.MaxcurrentHW = bus.Reg2Double() * 1000;
    r = bus.Read(PWM);
    if (r != 0) return fail(r - 30);
    const double setting = bus.Reg2Double() * 1000;
    const int32_t coil = bus.Read(EnableSet);
    if (coil == 0) WallboxV.entsperrt = bus.Reg2Bool() != 0;
    bus.Close();
    // The setting only counts while charging is released, as the coil says in this very read:
    // the release of the previous read would show 0 W on the first read after "enable", the
    // surplus would look that much smaller, and solar-only control would disable again.
    // Without the coil the last known release stands in.
    WallboxV.Maxcurrent = WallboxV.entsperrt ? setting : 0;
    WallboxV.actLeistung = WallboxV.entsperrt ? PhasePower(WallboxV.Maxcurrent) : 0;
    if (!WallboxV.AutoVerbunden || !WallboxV.charging) {
        WallboxV.Maxcurrent = 0;
        WallboxV.actLeistung = 0;
        WallboxV.entsperrt = false;
    }
    if (coil != 0) return fail(coil == -8 ? -38 : coil);
    watch.Answered();
    return 0;
}

int32_t PHOENIX1::WriteRegister(wxString ip, wxString cmd) {
    DeviceWatch& watch = Watch();
    watch.Due(ip);  // a command goes out also to an absent controller
    const bool answering = watch.IsAnswering();
    MODBUS bus;
    bus.quiet = true;
    if (!answering) bus.connectBudgetMs = ShortConnectWaitMs;
    const int32_t first = bus.Connect(ip);
    if (first < 0) {
        WallboxV.Status = first;
        const int32_t second = bus.Connect(ip);
        if (second < 0) {
            if (answering) watch.Failed(bus.lastError);  // else only the reads count
            return second + 40;
        }
        // The second connection carries the command: a "disable" should not be lost to one
        // missed connection, and the result then tells whether it went out.
    }
    watch.Answered();  // it accepted the connection
    int32_t result = 0;
    if (cmd == "enable") {
        result = bus.Write(EnableSet, 255);
    } else if (cmd == "disable") {
        result = bus.Write(EnableSet, 0);
    } else if (cmd.Left(9) == "freigeben") {
        const wxString rest = cmd.Mid(10);  // keyword and separator
        if (rest.empty()) return bus.Close();
        const double milliamperes = LeadingDouble(rest);
        WallboxV.MaxcurrentUser = milliamperes;
        result = bus.Write(PWM, SettingAmperes(milliamperes));
    }
    bus.Close();
    return result;
}
