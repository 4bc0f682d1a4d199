// Simulated Phoenix Contact IEC 61851-1 charge controller.
#include "SimPhoenix.h"
#include "SimLoop.h"
#include <cmath>
#include <cstdlib>

namespace {
constexpr uint8_t Unit = 180;
constexpr uint16_t Port = 502;
constexpr double PhaseVolts = 230;
// Register blocks the controller answers; anything else is an illegal data address.
constexpr uint16_t InputFirst = 100, InputLast = 119, SerialFirst = 304, SerialLast = 309;
constexpr uint16_t HoldingFirst = 300, HoldingLast = 309, CoilFirst = 400, CoilLast = 409;

// address + count - 1 is computed as int, so it cannot wrap at 65535. Example: 100 with count 20
// ends at 119 and fits 100..119, but count 21 ends at 120 and is refused.
bool Inside(uint16_t address, uint16_t count, uint16_t first, uint16_t last) {
    return address >= first && address + count - 1 <= last;
}

// Accepts only a complete base-10 number within [low, high]; on failure value keeps its old
// content.
bool ParseSmall(const std::string& text, int low, int high, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > high) return false;
    value = int(parsed);
    return true;
}

// Runs during static initialisation and adds the "phoenix" factory to the device registry; the
// bool exists only so the call happens.
const bool registered = RegisterSimDevice(
    "phoenix", "Phoenix Contact IEC 61851-1 charge controller, Modbus TCP port 502, unit 180",
    [](SimContext& context, const in_addr& address) -> std::unique_ptr<SimDevice> {
        return std::make_unique<SimPhoenix>(context, address);
    });
}  // namespace

// The server gets this object as its register model. The plant adds CarPowerW to its car total,
// and every loop tick advances the car by real seconds times the plant speed, which makes the car
// run on simulated time.
SimPhoenix::SimPhoenix(SimContext& context, const in_addr& address)
    : server(context.loop, address, Port, Unit, *this) {
    context.plant.AddCarLoad(this);
    SimPlant& plant = context.plant;
    context.loop.OnTick([this, &plant](double realSeconds) {
        vehicle.Follow(OfferMilliamps(), realSeconds * plant.speed);
    });
}

bool SimPhoenix::Start(std::string& error) { return server.Start(error); }

double SimPhoenix::OfferMilliamps() const {
    // Below 6 A, or without a plugged car that is enabled, nothing is offered. Otherwise the offer
    // is the smaller of release and cable: pwm 16 with cable 32 gives 16000 mA.
    if (car != Car::Plugged || !enabled || pwmA < 6) return 0;
    return 1000.0 * (pwmA < cableA ? pwmA : cableA);
}

// 'C' once the car has asked for charge after its start delay; 'B' before.
char SimPhoenix::StateLetter() const {
    if (car == Car::None) return 'A';
    return vehicle.Charging(OfferMilliamps()) ? 'C' : 'B';
}

double SimPhoenix::CarPowerW() const {
    // Example: 3 phases at 16 A drawn give 3 × 230 × 16 = 11040 W.
    if (StateLetter() != 'C') return 0;
    return phases * PhaseVolts * DrawnAmps();
}

uint16_t SimPhoenix::InputRegister(uint16_t address) const {
    // Outside state C the phase currents read 0; in C the drawn current is rounded to whole
    // amperes.
    const int amps = StateLetter() == 'C' ? int(std::lround(DrawnAmps())) : 0;
    switch (address) {
    // The letter's character code, so state 'C' reads as 67.
    case 100: return uint16_t(StateLetter());
    case 101: return uint16_t(car == Car::None ? 0 : cableA);
    case 105: return 0x0104;  // firmware 1.04
    case 108: case 110: case 112: return uint16_t(PhaseVolts);
    case 114: return uint16_t(amps);
    // Phases the car does not use read 0, so a one-phase car only shows a current in register 114.
    case 116: return uint16_t(phases >= 2 ? amps : 0);
    case 118: return uint16_t(phases >= 3 ? amps : 0);
    default: return 0;
    }
}

uint8_t SimPhoenix::ReadRegisters(bool input, uint16_t address, uint16_t count,
                                  std::vector<uint16_t>& registers) {
    // A request must lie wholly inside one block, so 118 with count 4 crosses the block's end and
    // gets exception 2. Serial registers 304..309 pass this check and read as 0 through
    // InputRegister's default case.
    if (input) {
        if (!Inside(address, count, InputFirst, InputLast) &&
            !Inside(address, count, SerialFirst, SerialLast))
            return 2;
        for (uint16_t i = 0; i < count; ++i) registers.push_back(InputRegister(address + i));
        return 0;
    }
    if (!Inside(address, count, HoldingFirst, HoldingLast)) return 2;
    // Values are appended, not assigned. Only 300 carries a value (the release); the rest of
    // 300..309 reads 0.
    for (uint16_t i = 0; i < count; ++i) registers.push_back(address + i == 300 ? pwmA : 0);
    return 0;
}

uint8_t SimPhoenix::ReadCoils(uint16_t address, uint16_t count, std::vector<bool>& coils) {
    if (!Inside(address, count, CoilFirst, CoilLast)) return 2;
    // Only coil 400 can read true; it mirrors enabled.
    for (uint16_t i = 0; i < count; ++i) coils.push_back(address + i == 400 && enabled);
    return 0;
}

uint8_t SimPhoenix::WriteRegister(uint16_t address, uint16_t value) {
    // Register 300 is the only writable holding register.
    if (address != 300) return 2;
    if (value > 80) return 3;  // the controller's PWM range ends at 80 A
    pwmA = value;
    return 0;
}

uint8_t SimPhoenix::WriteCoil(uint16_t address, bool on) {
    // Coil 400 is the only writable coil; writing it switches the offer on or off.
    if (address != 400) return 2;
    enabled = on;
    return 0;
}

std::string SimPhoenix::Status() const {
    return std::string("ok state ") + StateLetter() + " pwm " + std::to_string(pwmA) + " enable " +
           (enabled ? "1" : "0") + " phases " + std::to_string(phases) + " power " +
           std::to_string(int(CarPowerW()));
}

std::string SimPhoenix::Control(const std::vector<std::string>& words) {
    std::string reply;
    // Server commands are tried first, so fault, reg, frames and delay take precedence over the
    // words below.
    if (server.Control(words, reply)) return reply;
    if (words.size() == 1 && words[0] == "status") {
        server.Settle();  // report the effect of every write that already arrived
        return Status();
    }
    int value = 0;
    // A three-word car command, for example car delay 30, goes to the car model without its
    // leading "car".
    if (words.size() == 3 && words[0] == "car")
        return vehicle.Control(std::vector<std::string>(words.begin() + 1, words.end()));
    if (words.size() != 2) return "error phoenix: unknown command";
    if (words[0] == "car" && words[1] == "none") car = Car::None;
    else if (words[0] == "car" && words[1] == "plugged") car = Car::Plugged;
    else if (words[0] == "car" && words[1] == "full") car = Car::Full;
    else if (words[0] == "phases" && ParseSmall(words[1], 1, 3, value)) phases = value;
    else if (words[0] == "cable" && ParseSmall(words[1], 0, 80, value)) cableA = value;
    else if (words[0] == "pwm" && ParseSmall(words[1], 0, 80, value)) pwmA = uint16_t(value);
    else if (words[0] == "enable" && ParseSmall(words[1], 0, 1, value)) enabled = value == 1;
    else return "error phoenix: unknown command or value out of range";
    return "ok";
}
