// Simulated E3/DC S10 home storage system: holding registers on Modbus TCP port 502, unit 9.
#pragma once
#include "SimDevice.h"
#include "SimModbusServer.h"

// Serves the plant's powers (32 bit, lower word first), state of charge, emergency-power state
// and the identification texts from the plant model.
class SimS10 : public SimDevice, private SimModbusModel {
public:
    SimS10(SimContext& context, const in_addr& address);
    bool Start(std::string& error) override;
    std::string Control(const std::vector<std::string>& words) override;
    void Settle() override { server.Settle(); }

    // Wire addresses (register number minus 1) of the register block.
    static constexpr uint16_t First = 40000, Last = 40199;

private:
    uint8_t ReadRegisters(bool input, uint16_t address, uint16_t count,
                          std::vector<uint16_t>& registers) override;
    std::vector<uint16_t> Block() const;

    SimContext& context;
    SimModbusServer server;
};
