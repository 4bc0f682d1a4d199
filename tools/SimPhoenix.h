// Simulated Phoenix Contact IEC 61851-1 charge controller on Modbus TCP port 502, unit 180.
#pragma once
#include "SimCar.h"
#include "SimDevice.h"
#include "SimModbusServer.h"
#include "SimPlant.h"

// A controller with a car behind it: the car (SimCar) follows the released current (register
// 300) while charging is enabled (coil 400) and it is plugged in and not full; it is in state C
// once it has asked for charge after its start delay.
class SimPhoenix : public SimDevice, public SimCarLoad, private SimModbusModel {
public:
    SimPhoenix(SimContext& context, const in_addr& address);
    bool Start(std::string& error) override;
    // "car none|plugged|full", "car delay <s>", "car ramp <A/s>", "phases 1..3", "cable <A>",
    // "pwm <A>", "enable 0|1", "status", and the server commands fault, reg, frames.
    std::string Control(const std::vector<std::string>& words) override;
    void Settle() override { server.Settle(); }
    double CarPowerW() const override;

    // The IEC 61851-1 state: 'A' no car, 'B' car connected, 'C' charging.
    char StateLetter() const;

private:
    uint8_t ReadCoils(uint16_t address, uint16_t count, std::vector<bool>& coils) override;
    uint8_t ReadRegisters(bool input, uint16_t address, uint16_t count,
                          std::vector<uint16_t>& registers) override;
    uint8_t WriteRegister(uint16_t address, uint16_t value) override;
    uint8_t WriteCoil(uint16_t address, bool on) override;
    uint16_t InputRegister(uint16_t address) const;
    std::string Status() const;
    double OfferMilliamps() const;  // the release, while the car may charge
    double DrawnAmps() const { return vehicle.DrawnMilliamps(OfferMilliamps()) / 1000; }

    SimModbusServer server;
    enum class Car { None, Plugged, Full } car = Car::Plugged;
    int phases = 3;
    int cableA = 32;
    uint16_t pwmA = 0;  // released current, A
    bool enabled = false;
    SimCar vehicle;
};
