// Simulated E3/DC S10 home storage system.
#include "SimS10.h"
#include "SimPlant.h"
#include <cmath>
#include <string>

namespace {
// Unit id this simulated storage system answers as, handed to the Modbus server together with the
// port.
constexpr uint8_t Unit = 9;
constexpr uint16_t Port = 502;

// Wire addresses inside the block (register numbers are one higher).
constexpr uint16_t Magic = 40000, Manufacturer = 40003, Model = 40019, SerialNo = 40035,
                   FirmwareText = 40051, Solar = 40067, Battery = 40069, House = 40071,
                   Grid = 40073, Wallbox = 40077, Autarky = 40080, Soc = 40082, Notstrom = 40083;

// 32 bytes of text in 16 registers, first character in the high byte, padded with NUL.
void PutText(std::vector<uint16_t>& block, uint16_t at, const std::string& text) {
    // Register i takes characters 2i (high byte) and 2i+1 (low byte), so "E3/DC GmbH" fills the
    // first five registers and leaves the other eleven zero; text beyond 32 bytes is cut off.
    for (size_t i = 0; i < 16; ++i) {
        const uint8_t high = 2 * i < text.size() ? uint8_t(text[2 * i]) : 0;
        const uint8_t low = 2 * i + 1 < text.size() ? uint8_t(text[2 * i + 1]) : 0;
        block[at - SimS10::First + i] = uint16_t(high << 8 | low);
    }
}

// Signed watts as two registers, lower word first.
void PutPower(std::vector<uint16_t>& block, uint16_t at, double watts) {
    // Clamping to ±2e9 keeps the rounded value inside the int32 range before the cast.
    const int32_t value = int32_t(std::lround(std::fmax(-2e9, std::fmin(2e9, watts))));
    // Two's complement split: -1500 W is 0xFFFFFA24, giving 0xFA24 in the first register and
    // 0xFFFF in the second.
    block[at - SimS10::First] = uint16_t(uint32_t(value) & 0xFFFF);
    block[at - SimS10::First + 1] = uint16_t(uint32_t(value) >> 16);
}

// Initialising this namespace-scope constant calls RegisterSimDevice during static initialisation,
// before main runs.
const bool registered = RegisterSimDevice(
    "s10", "E3/DC S10 storage system, Modbus TCP port 502, unit 9",
    [](SimContext& context, const in_addr& address) -> std::unique_ptr<SimDevice> {
        return std::make_unique<SimS10>(context, address);
    });
}  // namespace

// The server gets this object as its model, so its register reads come back to ReadRegisters
// below.
SimS10::SimS10(SimContext& context, const in_addr& address)
    : context(context), server(context.loop, address, Port, Unit, *this) {}

bool SimS10::Start(std::string& error) { return server.Start(error); }

// Rebuilt from the plant on every read, so each request sees the powers of that moment; unused
// registers stay 0.
std::vector<uint16_t> SimS10::Block() const {
    std::vector<uint16_t> block(Last - First + 1, 0);
    const SimPowers p = context.plant.Now();
    block[Magic - First] = 0xE3DC;
    block[Magic + 1 - First] = 0x0102;  // register map version
    block[Magic + 2 - First] = 0x0080;
    PutText(block, Manufacturer, "E3/DC GmbH");
    PutText(block, Model, "S10 E AIO Pro");
    PutText(block, SerialNo, "S10-000000000042");
    PutText(block, FirmwareText, "S10_2024_04");
    PutPower(block, Solar, p.solarW);
    PutPower(block, Battery, p.batteryW);
    PutPower(block, House, p.HouseWithCarsW());
    PutPower(block, Grid, p.gridW);
    PutPower(block, Wallbox, p.carW);
    // Autarky is the share of consumption (house with cars plus battery charging) not drawn from
    // the grid; export counts as 0. Example: 3000 W house, 1000 W charging, 1000 W from grid gives
    // (4000 - 1000) / 4000 = 75 %.
    const double used = p.HouseWithCarsW() + std::fmax(0, p.batteryW);
    const double autarky = used > 0 ? 100 * std::fmax(0, used - std::fmax(0, p.gridW)) / used : 100;
    // Whole percent in the high byte, low byte 0: 75 % is 0x4B00.
    block[Autarky - First] = uint16_t(int(std::lround(autarky)) << 8);
    block[Soc - First] = uint16_t(std::lround(p.socPercent));
    block[Notstrom - First] = uint16_t(p.notstrom);
    return block;
}

uint8_t SimS10::ReadRegisters(bool input, uint16_t address, uint16_t count,
                              std::vector<uint16_t>& registers) {
    // Returns Modbus exception codes: 1 illegal function, 2 illegal data address; 0 means the
    // registers were filled.
    if (input) return 1;  // the S10 offers holding registers only
    // Example: 40198 with count 2 ends on Last and is served; count 3 runs past it and is refused.
    if (address < First || address + count - 1 > Last) return 2;
    const std::vector<uint16_t> block = Block();
    registers.assign(block.begin() + (address - First), block.begin() + (address - First) + count);
    return 0;
}

std::string SimS10::Control(const std::vector<std::string>& words) {
    std::string reply;
    // Commands the Modbus server does not take fall through to this error.
    if (server.Control(words, reply)) return reply;
    return "error s10: expected fault, reg or frames";
}
