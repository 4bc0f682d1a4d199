// A made-up recorded folder for replays.
#include "Probejahr.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

namespace {
// Deterministic pseudo-random numbers (xorshift), so a folder is the same on every machine.
struct Zufall {
    // Generator state. Each call of Naechste advances it, so a given seed always yields the same
    // sequence of draws.
    uint32_t s;
    // Three xorshift steps, then the low 24 bits divided by 2^24, which gives a value in [0, 1).
    double Naechste() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s & 0xFFFFFF) / double(0x1000000);
    }
};

// Formats a Unix time in the local time zone. The 32-byte buffer holds both formats used below.
std::string Stempel(int32_t t, const char* format) {
    const time_t s = t;
    struct tm local {};
    localtime_r(&s, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Returns solar watts. sommer is 1.0 on day 172 and 0.1 half a year away, so the day runs 13:00 ±
// 5.3 to 8 hours. Example: day 172 at 17:00 with no cloud gives 9000 · cos(4/8 · π/2) ≈ 6364 W.
double Sonne(int32_t t, double wolke) {
    const time_t s = t;
    struct tm local {};
    localtime_r(&s, &local);
    const double stunde = local.tm_hour + local.tm_min / 60.0;
    const double sommer = 0.55 + 0.45 * std::cos((local.tm_yday - 172) * 2 * M_PI / 365);
    const double lang = 5 + 3 * sommer;  // hours from noon to sunset
    if (std::fabs(stunde - 13) >= lang) return 0;
    return 9000 * sommer * std::cos((stunde - 13) / lang * M_PI / 2) * wolke;
}

// The hour comes straight from the seconds, so it is the UTC hour, unlike the local hour Sonne
// uses. The house draws 300 W, plus 700 W from 17 to 22 and 400 W from 6 to 8.
double Haus(int32_t t) {
    const int stunde = (t / 3600) % 24;
    return 300 + (stunde >= 17 && stunde < 22 ? 700 : 0) + (stunde >= 6 && stunde < 8 ? 400 : 0);
}

struct Plan {
    int32_t start, ende;
};

// Sessions: on some days a car comes home in the afternoon and leaves next morning, on others it
// stands there over the day.
std::vector<Plan> Sitzungsplan(const Probejahr& p, Zufall& z) {
    std::vector<Plan> plan;
    // Sessions spread evenly over at least one day. Example: 10 sessions over 30 days start on
    // days 0, 3, 6 and so on. The int64 product keeps n·tage from overflowing.
    const int32_t tage = std::max(1, p.minuten / 1440);
    for (int32_t n = 0; n < p.sitzungen; ++n) {
        const int32_t tag = int32_t(int64_t(n) * tage / std::max(1, p.sitzungen));
        // 60 % are daytime visits starting 8–9 h after the day's start and lasting 6–7 h. The rest
        // start 16–17 h after it and last 14–15 h.
        const bool tagsueber = z.Naechste() < 0.6;
        const int32_t start = p.beginn + tag * 86400 + (tagsueber ? 8 : 16) * 3600 +
                              int32_t(z.Naechste() * 3600);
        const int32_t dauer = (tagsueber ? 6 : 14) * 3600 + int32_t(z.Naechste() * 3600);
        plan.push_back({start, start + dauer});
    }
    return plan;
}

void Dateien(const std::string& ordner) {
    std::ofstream(ordner + "/Config.cfg")
        << "Wechselrichter=S10 E3DC\nSolarzähler=S10 E3DC\nHauszähler=S10 E3DC\n"
           "Netzzähler=S10 E3DC\nWallbox=KEBA P30\nWechselrichterIp=127.0.0.2\n"
           "SolarzählerIp=127.0.0.2\nHauszählerIp=127.0.0.2\nNetzzählerIp=127.0.0.2\n"
           "WallboxIp=127.0.0.3\nWallboxZaehler=Nicht vorhanden\nWallboxZaehlerIp=\nNurSonne=1\n"
           "Startüberschuss=1500\nNetz_bei_Ladung=100\nmax_Speicher_Entladung=0\n"
           "Maximaler_Bezug_Ladung=200\nTimerBezugLaden=30\nMaxLadeStrom=16000\n"
           "FailsafeTimeout=600\nFailsafeStrom=6000\n";
    std::ofstream(ordner + "/Fahrzeuge.cfg") << "e-Golf 2017/Kompakt/1//200/35/11/\n";
    std::ofstream(ordner + "/LastCar.cfg") << "e-Golf 2017\n";
}
}  // namespace

// Returns the car's total energy in Wh. The plan is drawn before the clouds, so the seed fixes
// both.
double SchreibeProbejahr(const std::string& ordner, const Probejahr& p) {
    Dateien(ordner);
    Zufall z{p.saat};
    const std::vector<Plan> plan = Sitzungsplan(p, z);
    std::ofstream log(ordner + "/Energy.log");
    std::ofstream csv(ordner + "/Sessions.csv");
    csv << "Start,Ende,Dauer [s],Energie [Wh],Netzbezug [Wh],Oekobilanz [%],Fahrzeug,Modell\r\n";
    const double kapazitaet = p.speicherKWh * 1000, leistung = p.speicherKW * 1000;
    // The battery starts half full.
    double inhalt = kapazitaet / 2, wolke = 1, gesamt = 0, sitzungWh = 0;
    size_t naechste = 0;
    char zeile[192];
    for (int32_t i = 0; i < p.minuten; ++i) {
        const int32_t t = p.beginn + 60 * i;
        // The cloud factor is redrawn every 10 minutes: a 30 % chance of 0.2–0.7, otherwise clear
        // sky.
        if (i % 10 == 0) wolke = z.Naechste() < 0.3 ? 0.2 + 0.5 * z.Naechste() : 1;
        const double solar = Sonne(t, wolke), haus = Haus(t);
        const bool da = naechste < plan.size() && t >= plan[naechste].start;
        // The car takes the surplus above 6 A, at most 16 A on one phase.
        double car = 0;
        // 1380 W is 6 A · 230 V and 3680 W is 16 A · 230 V.
        if (da && solar - haus >= 1380) car = std::min(solar - haus, 3680.0);
        const double rest = solar - haus - car;
        // A one-minute step, so Wh of room times 60 is the watt limit. Example: 100 Wh of free
        // room allows at most 6000 W of charging.
        double batterie = rest > 0 ? std::min({rest, leistung, (kapazitaet - inhalt) * 60})
                                   : std::max({rest, -leistung, -inhalt * 60});
        inhalt += batterie / 60;
        // Positive values mean power drawn from the grid.
        const double netz = haus + car + batterie - solar;
        std::snprintf(zeile, sizeof zeile,
                      " Solar: %d Netz: %d Batterie: %d Haus: %d Wallbox_P: %d Wallbox_Rel: %d\n",
                      int(solar), int(netz), int(batterie), int(haus), int(car), int(car));
        log << Stempel(t, "%d-%m-%Y %H:%M:%S") << zeile;
        sitzungWh += car / 60;
        gesamt += car / 60;
        // The session closes on the minute that reaches its end. Its Wh are written and the
        // counter is reset for the next planned session.
        if (da && t + 60 >= plan[naechste].ende) {
            const Plan& s = plan[naechste++];
            csv << Stempel(s.start, "%Y-%m-%dT%H:%M:%S") << "," << Stempel(s.ende, "%Y-%m-%dT%H:%M:%S")
                << "," << s.ende - s.start << "," << int(sitzungWh) << ",0,100,e-Golf 2017,Kompakt\r\n";
            sitzungWh = 0;
        }
    }
    return gesamt;
}
