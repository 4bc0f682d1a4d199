// Booking the plant's energies by source.
#include "Bilanz.h"
#include <algorithm>
#include <ctime>

// Sums every field, the counts included.
void Bilanz::Add(const Bilanz& o) {
    autoWh += o.autoWh;
    sonneWh += o.sonneWh;
    speicherWh += o.speicherWh;
    netzAutoWh += o.netzAutoWh;
    einspeisungWh += o.einspeisungWh;
    bezugWh += o.bezugWh;
    ueberschussWh += o.ueberschussWh;
    freigaben += o.freigaben;
    sperrungen += o.sperrungen;
    sitzungen += o.sitzungen;
    zuWenig += o.zuWenig;
}

// Example: 10000 Wh into the car, 4000 of it from the sun, gives 40. With no car energy the result
// is 0 rather than a division by zero.
double Bilanz::Solaranteil() const { return autoWh > 0 ? 100.0 * sonneWh / autoWh : 0; }

void Verbuche(Bilanz& b, const Leistungen& p, double dtS) {
    const double h = dtS / 3600.0;
    const double solar = std::max(p.solar, 0.0);
    const double haus = std::max(p.haus, 0.0);
    const double autoW = std::max(p.autoW, 0.0);
    // Negative readings count as zero, and a negative speicher is discharge. Example: solar 5000,
    // house 1000, car 6000, battery −2000 W: the sun gives 1000 to the house and 4000 to the car,
    // the battery 0 to the house and 2000 to the car, and the grid 0 to the car.
    const double sonneHaus = std::min(solar, haus);
    const double sonneAuto = std::min(autoW, solar - sonneHaus);
    const double entladen = std::max(-p.speicher, 0.0);
    const double speicherHaus = std::min(entladen, haus - sonneHaus);
    const double speicherAuto = std::min(entladen - speicherHaus, autoW - sonneAuto);
    b.autoWh += autoW * h;
    b.sonneWh += sonneAuto * h;
    b.speicherWh += speicherAuto * h;
    b.netzAutoWh += (autoW - sonneAuto - speicherAuto) * h;
    // A negative netz is feed-in and a positive one is draw.
    b.einspeisungWh += std::max(-p.netz, 0.0) * h;
    b.bezugWh += std::max(p.netz, 0.0) * h;
    // Solar surplus is booked only while a car is plugged in.
    if (p.eingesteckt) b.ueberschussWh += (solar - sonneHaus) * h;
}

int32_t MonatVon(int32_t sekunden) {
    const time_t t = sekunden;
    struct tm local {};
    localtime_r(&t, &local);
    // tm_mon counts from 0, hence the +1.
    return (local.tm_year + 1900) * 100 + local.tm_mon + 1;
}
