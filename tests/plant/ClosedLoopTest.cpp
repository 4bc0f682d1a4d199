// The charge control in closed loop against the plant model: whole runs of a few simulated
// minutes with cars that follow slowly, judged on their whole course.
#include "Globals.h"
#include "Regelkreis.h"
#include "TestSupport.h"
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr double kHouseW = 800;
constexpr double kVolt = 230;
constexpr int64_t kRunS = 360;        // simulated seconds per case
constexpr int64_t kSettleMs = 30000;  // after a change of the sun
constexpr int64_t kStepAtMs = 120000;

enum class Sun { Steady, StepUp, StepDown, Clouds };
const char* Name(Sun s) {
    switch (s) {
    case Sun::Steady: return "steady";
    case Sun::StepUp: return "step up";
    case Sun::StepDown: return "step down";
    case Sun::Clouds: return "clouds";
    }
    return "?";
}

// Passing clouds: the sun's share over the run, with edges of 4 s.
double CloudShare(int64_t ms) {
    struct Shadow { int64_t fromS, toS; double share; };
    static const Shadow shadows[] = {{60, 90, 0.55}, {130, 150, 0.7}, {200, 260, 0.25},
                                     {290, 310, 0.6}};
    const double s = ms / 1000.0;
    double share = 1;
    for (const Shadow& d : shadows) {
        const double in = std::clamp((s - d.fromS) / 4, 0.0, 1.0);
        const double out = std::clamp((s - d.toS) / 4, 0.0, 1.0);
        share -= (1 - d.share) * (in - out);
    }
    return share;
}

// The surplus the sun leaves the car over time (W), for a surplus of fullW in full sun.
double Surplus(Sun sun, double fullW, int64_t ms) {
    const double low = 0.6 * fullW;
    switch (sun) {
    case Sun::Steady: return fullW;
    case Sun::StepUp: return ms < kStepAtMs ? low : fullW;
    case Sun::StepDown: return ms < kStepAtMs ? fullW : low;
    case Sun::Clouds: return fullW;  // the clouds shade the whole sun (SolarW)
    }
    return 0;
}

// The sun: the house's and the battery's share and the surplus; a cloud shades all of it, so
// the darkest leaves less than the house needs and the release holds 6 A.
double SolarW(Sun sun, double fullW, double batteryW, int64_t ms) {
    const double clear = kHouseW + batteryW + Surplus(sun, fullW, ms);
    return sun == Sun::Clouds ? clear * CloudShare(ms) : clear;
}

struct Case {
    StationTyp station;
    int phases;
    double followS;  // the car follows a change of 16 A within this time
    Sun sun;
    bool batteryFirst;

    std::string Text() const {
        std::ostringstream t;
        t << (station == StationTyp::Keba ? "KEBA" : "Phoenix") << ", " << phases
          << " phase(s), car follows in " << followS << " s, " << Name(sun) << ", "
          << (batteryFirst ? "battery first" : "car first");
        return t.str();
    }
};

// The course of one run, as the checks need it.
struct Sample {
    int64_t ms;
    bool on;            // the station offers current
    double settingA;    // the current it offers
    double surplusA;    // the current the surplus of the moment carries
    bool sunSettled;    // the sun has not changed for kSettleMs
    double houseShownW; // the house as the cycle shows it, without the car
    double houseW;      // the house as it is
};

struct Result {
    std::vector<Sample> course;
    Anlagenmodell::Counters sums;
};

Result RunCase(const Case& c) {
    Anlagenmodell plant;
    plant.station = c.station;
    plant.car.phases = c.phases;
    plant.car.startDelayS = std::min(3.0, c.followS);
    plant.car.rampAPerS = 16 / c.followS;
    // At its reserve the battery cannot cover the car: what the car takes beyond the sun shows
    // at the grid (car first) or in what the battery does not get (battery first).
    plant.battery.socPercent = plant.battery.reservePercent;
    plant.batteryFirst = c.batteryFirst;
    const double fullW = c.phases == 1 ? 3700 : 7000;
    // The sun leaves the battery its charge power and fullW on top; with the car first, the
    // battery's share is the car's too. (The start rule wants fullW of feed-in either way.)
    const double batteryW = plant.battery.maxChargeW;
    const double batteryShare = c.batteryFirst ? batteryW : 0;
    const Sun sun = c.sun;
    plant.houseW = [](int64_t) { return kHouseW; };
    plant.solarW = [=](int64_t ms) { return SolarW(sun, fullW, batteryW, ms); };
    plant.PlugIn();

    cRegelung parameter;
    parameter.nurSonne = true;
    parameter.speicherFirst = c.batteryFirst;
    Regelkreis loop(plant, parameter);

    Result result;
    int64_t lastSunChangeMs = -kSettleMs;
    double lastSolar = -1;
    for (int64_t run = 0; run < kRunS * 1000 / Regelkreis::kLaufMs; ++run) {
        loop.Lauf();
        const double solar = plant.SolarNowW();
        if (lastSolar >= 0 && std::abs(solar - lastSolar) > 20) lastSunChangeMs = plant.TimeMs();
        lastSolar = solar;
        const double surplusW = solar - plant.HouseNowW() - batteryShare;
        result.course.push_back({plant.TimeMs(), plant.StationOn(), plant.SettingMa() / 1000,
                                 surplusW / (kVolt * c.phases),
                                 plant.TimeMs() - lastSunChangeMs >= kSettleMs, Haus.Leistung,
                                 plant.HouseNowW()});
    }
    result.sums = plant.Sums();
    return result;
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (StationTyp station : {StationTyp::Keba, StationTyp::Phoenix})
        for (int phases : {1, 3})
            for (double followS : {1.0, 5.0, 10.0, 30.0})
                for (Sun sun : {Sun::Steady, Sun::StepUp, Sun::StepDown, Sun::Clouds})
                    for (bool batteryFirst : {false, true})
                        cases.push_back({station, phases, followS, sun, batteryFirst});
    return cases;
}

// The worst excess of the offered current over what the surplus carries (6 A allowed while the
// hold before a disable keeps the minimum), once charging and outside the sun's settle times.
double WorstExcessA(const Result& r, int64_t* atMs) {
    double worst = -1e9;
    for (const Sample& s : r.course) {
        if (!s.on || !s.sunSettled) continue;
        const double excess = s.settingA - std::max(s.surplusA, 6.0);
        if (excess > worst) {
            worst = excess;
            *atMs = s.ms;
        }
    }
    return worst;
}

// Most changes of the offered current within any minute.
int MostChangesPerMinute(const Result& r) {
    std::deque<int64_t> changes;
    int most = 0;
    double last = -1;
    for (const Sample& s : r.course) {
        if (!s.on) continue;
        if (last >= 0 && s.settingA != last) changes.push_back(s.ms);
        last = s.settingA;
        while (!changes.empty() && changes.front() <= s.ms - 60000) changes.pop_front();
        most = std::max(most, static_cast<int>(changes.size()));
    }
    return most;
}

class ClosedLoopTest : public ScratchDirTest {};

// With the battery first the control sees a lack of sun only at the grid, and the storage
// system covers the car's excess first by charging less: after the sun falls, the release comes
// down by Ladebilanz per run until the grid shows feed-in again, however fast the car follows.
// Those runs are judged by what reaches the car from the grid instead.
bool BatteryTakesUpTheFall(const Case& c) {
    return c.batteryFirst && (c.sun == Sun::StepDown || c.sun == Sun::Clouds);
}

TEST_F(ClosedLoopTest, ReleaseStaysWithinTheSurplusWithSlowCars) {
    for (const Case& c : AllCases()) {
        SCOPED_TRACE(c.Text());
        const Result r = RunCase(c);
        EXPECT_GT(r.sums.carWh, 0);
        if (BatteryTakesUpTheFall(c)) {
            EXPECT_LE(r.sums.carFromGridWh, 0.01 * r.sums.carWh);
            continue;
        }
        int64_t atMs = 0;
        const double excess = WorstExcessA(r, &atMs);
        EXPECT_LE(excess, 1.0) << "at " << atMs / 1000 << " s";
        // The darkest cloud leaves less than 6 A: the hold before a disable was judged too.
        if (c.sun == Sun::Clouds) {
            EXPECT_TRUE(std::any_of(r.course.begin(), r.course.end(), [](const Sample& s) {
                return s.on && s.sunSettled && s.surplusA < 6;
            }));
        }
    }
}

TEST_F(ClosedLoopTest, SteadySunChargesFromTheSunAndChangesRarely) {
    for (const Case& c : AllCases()) {
        if (c.sun != Sun::Steady) continue;
        SCOPED_TRACE(c.Text());
        const Result r = RunCase(c);
        EXPECT_LE(r.sums.carFromGridWh, 0.01 * r.sums.carWh) << r.sums.carWh << " Wh charged";
        EXPECT_LE(MostChangesPerMinute(r), 2);
    }
}

// The charge controller has no meter: the house is shown without what the readings confirm of
// the car, never without a release the car has not yet followed (which made it negative).
TEST_F(ClosedLoopTest, ChargeControllerShowsTheHouseWithoutTheCar) {
    for (const Case& c : AllCases()) {
        if (c.station != StationTyp::Phoenix) continue;
        SCOPED_TRACE(c.Text());
        const Result r = RunCase(c);
        for (const Sample& s : r.course) {
            EXPECT_GE(s.houseShownW, 0) << "at " << s.ms / 1000 << " s";
            if (!s.sunSettled) continue;
            EXPECT_NEAR(s.houseShownW, s.houseW, kVolt * c.phases) << "at " << s.ms / 1000 << " s";
        }
    }
}

TEST_F(ClosedLoopTest, ReleaseSettlesWithin30SecondsOfAStepOfTheSun) {
    for (const Case& c : AllCases()) {
        if ((c.sun != Sun::StepUp && c.sun != Sun::StepDown) || BatteryTakesUpTheFall(c)) continue;
        SCOPED_TRACE(c.Text());
        const Result r = RunCase(c);
        const Sample& last = r.course.back();
        ASSERT_TRUE(last.on);
        for (const Sample& s : r.course) {
            if (s.ms < kStepAtMs + kSettleMs) continue;
            EXPECT_NEAR(s.settingA, last.settingA, 1.0) << "at " << s.ms / 1000 << " s";
        }
        EXPECT_LE(last.settingA, last.surplusA + 1);
        EXPECT_GE(last.settingA, last.surplusA - 2);
    }
}
}  // namespace
