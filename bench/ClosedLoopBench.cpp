// A whole sunny day with passing clouds in closed loop: the real measurement cycle and control
// against the plant model, 43,200 runs of 2 s. Reports runs per second, the day's real time and
// the share of the surplus that reaches the car (what the plant had to spare while the car
// could take it). Needs no display and no network: the model answers every device.
#include "Globals.h"
#include "Regelkreis.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr int kRunsPerDay = 24 * 3600 * 1000 / Regelkreis::kLaufMs;  // 43,200

struct Cloud {
    double fromS, toS, share;  // the sun's share while it passes
};

// Clouds from 7:00 to 19:00: gaps of 2 to 15 minutes, each cloud 30 s to 6 minutes, letting 20
// to 70 % of the sun through. Fixed seed: every run sees the same day.
std::vector<Cloud> Clouds() {
    std::mt19937 rng(20260612);
    std::uniform_real_distribution<double> gap(120, 900), length(30, 360), share(0.2, 0.7);
    std::vector<Cloud> clouds;
    for (double s = 7 * 3600.0; s < 19 * 3600.0;) {
        s += gap(rng);
        const double to = s + length(rng);
        clouds.push_back({s, to, share(rng)});
        s = to;
    }
    return clouds;
}

// Generation of an 8 kWp plant in June (W), time 0 at midnight; a cloud's edge takes 10 s.
double SunW(int64_t ms, const std::vector<Cloud>& clouds) {
    const double s = ms / 1000.0;
    const double hour = s / 3600;
    if (hour <= 5.5 || hour >= 21.5) return 0;
    double watts = 8000 * std::pow(std::sin(M_PI * (hour - 5.5) / 16), 1.5);
    for (const Cloud& c : clouds) {
        if (s < c.fromS - 10 || s > c.toS + 10) continue;
        const double in = std::clamp((s - c.fromS) / 10, 0.0, 1.0);
        const double out = std::clamp((s - c.toS) / 10, 0.0, 1.0);
        watts *= 1 - (1 - c.share) * (in - out);
    }
    return watts;
}

// A house of 450 W with cooking at noon and in the evening.
double HouseW(int64_t ms) {
    const double hour = ms / 3.6e6;
    if (hour >= 12 && hour < 12.5) return 1950;
    if (hour >= 18 && hour < 18.67) return 2450;
    return 450;
}

struct Day {
    Anlagenmodell::Counters sums;
    double realS = 0;
    double spareOffWh = 0;  // spare while the station was switched off
    double spareContinuousWh = 0;  // spare in any current, not the station's steps
};

// One day with the car plugged in from midnight; the control with the start-up defaults
// (solar only, the battery first) but the start's feed-in initBilanzW.
Day RunDay(StationTyp station, int phases, double initBilanzW, const std::vector<Cloud>& clouds) {
    Anlagenmodell plant;
    plant.station = station;
    plant.car.phases = phases;
    plant.car.startDelayS = 3;
    plant.car.rampAPerS = 1.6;  // 16 A in 10 s
    plant.car.capacityWh = 77000;
    plant.car.energyAtPlugInWh = 15000;
    plant.battery.socPercent = 30;
    plant.batteryFirst = true;
    plant.solarW = [&clouds](int64_t ms) { return SunW(ms, clouds); };
    plant.houseW = HouseW;
    plant.PlugIn();
    cRegelung parameter;
    parameter.nurSonne = true;
    parameter.initBilanz = initBilanzW;
    Day day;
    const auto start = std::chrono::steady_clock::now();
    {
        Regelkreis loop(plant, parameter);
        for (int run = 0; run < kRunsPerDay; ++run) {
            loop.Lauf();
            const double hours = Regelkreis::kLaufMs / 3.6e6;
            if (!plant.StationOn()) day.spareOffWh += plant.SpareForCarW() * hours;
            day.spareContinuousWh += plant.SpareForCarW(false) * hours;
        }
    }
    day.realS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    day.sums = plant.Sums();
    return day;
}

void BM_SunnyDayWithClouds(benchmark::State& state) {
    const StationTyp station = state.range(0) == 0 ? StationTyp::Keba : StationTyp::Phoenix;
    const int phases = static_cast<int>(state.range(1));
    const double initBilanzW = static_cast<double>(state.range(2));
    const std::vector<Cloud> clouds = Clouds();
    Day day;
    double slowestS = 0;
    for (auto _ : state) {
        day = RunDay(station, phases, initBilanzW, clouds);
        slowestS = std::max(slowestS, day.realS);
    }
    const Anlagenmodell::Counters& s = day.sums;
    state.SetLabel(station == StationTyp::Keba ? "KEBA" : "Phoenix");
    state.SetItemsProcessed(state.iterations() * kRunsPerDay);  // runs
    state.counters["day_s"] = slowestS;
    state.counters["share_%"] = 100 * s.spareReachedCarWh / s.spareForCarWh;
    state.counters["spare_kWh"] = s.spareForCarWh / 1000;
    state.counters["share_any_A_%"] = 100 * s.spareReachedCarWh / day.spareContinuousWh;
    state.counters["spare_off_kWh"] = day.spareOffWh / 1000;
    state.counters["car_kWh"] = s.carWh / 1000;
    state.counters["car_grid_kWh"] = s.carFromGridWh / 1000;
    state.counters["car_batt_kWh"] = s.carFromBatteryWh / 1000;
    state.counters["enables"] = s.enables;
    state.counters["releases"] = s.releaseChanges;
}
BENCHMARK(BM_SunnyDayWithClouds)
    // The start-up's 3400 W of feed-in before a start, and 1500 W: enough for 6 A on one
    // phase, so that the start rule keeps less of the morning's sun from a one-phase car.
    ->ArgNames({"phoenix", "phases", "initBilanz"})
    ->Args({0, 3, 3400})
    ->Args({1, 3, 3400})
    ->Args({0, 1, 3400})
    ->Args({1, 1, 3400})
    ->Args({0, 1, 1500})
    ->Args({1, 1, 1500})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
