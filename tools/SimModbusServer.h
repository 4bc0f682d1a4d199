// Modbus TCP server side of the simulator: framing, connections, faults on demand, recording.
#pragma once
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <string>
#include <vector>

class SimLoop;

// The register model behind a server. Each operation returns a Modbus exception code, 0 when
// it succeeded (1 illegal function, 2 illegal data address, 3 illegal data value).
class SimModbusModel {
public:
    virtual ~SimModbusModel() = default;
    virtual uint8_t ReadCoils(uint16_t address, uint16_t count, std::vector<bool>& coils);
    virtual uint8_t ReadRegisters(bool input, uint16_t address, uint16_t count,
                                  std::vector<uint16_t>& registers);
    virtual uint8_t WriteRegister(uint16_t address, uint16_t value);
    virtual uint8_t WriteCoil(uint16_t address, bool on);
};

// Misbehaviour on demand, for the clients' error paths.
enum class SimFault { None, NoAnswer, Exception, Short, Shorter, Longer, Close, Slow, Split,
                      Refuse, Blackhole };

// Serves one unit identifier on address:port; answers standard Modbus TCP (function codes 1, 3,
// 4, 5, 6) to any client, several connections at once, several requests per connection.
class SimModbusServer {
public:
    SimModbusServer(SimLoop& loop, const in_addr& address, uint16_t port, uint8_t unit,
                    SimModbusModel& model);
    ~SimModbusServer();
    SimModbusServer(const SimModbusServer&) = delete;
    SimModbusServer& operator=(const SimModbusServer&) = delete;

    bool Start(std::string& error);

    // Server commands: "fault <kind> [ms] [addr N] [times N]", "frames",
    // "reg <coil|input|holding> <address> <value|clear>", "delay <ms>" (every answer leaves
    // that much later, as from a busy device; 0 answers at once). False when the words are none of
    // these; reply holds the answer line otherwise.
    bool Control(const std::vector<std::string>& words, std::string& reply);

    // Accepts and processes whatever already arrived (bounded number of rounds).
    void Settle();

private:
    struct Connection {
        uint64_t id;
        std::vector<uint8_t> input;
    };
    struct FaultSetting {
        SimFault kind = SimFault::None;
        int ms = 0;
        int address = -1;  // only requests starting at this address; -1 every request
        int times = -1;    // applications left; -1 for ever
    };
    enum Table { CoilTable, InputTable, HoldingTable };

    bool OpenListener(int backlog, std::string& error);
    void CloseListener();
    void AcceptAll();
    void ReadFrom(int fd);
    void ProcessFrames(int fd);
    void Drop(int fd);
    void Answer(int fd, const std::vector<uint8_t>& request);
    std::vector<uint8_t> Pdu(const std::vector<uint8_t>& request);
    std::vector<uint8_t> ReadPdu(uint8_t function, uint16_t address, uint16_t count);
    void ApplyOverrides(Table table, uint16_t address, std::vector<uint16_t>& values) const;
    bool FaultApplies(const std::vector<uint8_t>& request) const;
    std::string ApplyListenerFault(const FaultSetting& wanted);
    void FillBacklog();
    void Send(int fd, const std::vector<uint8_t>& bytes, size_t from, size_t to);
    // Sends bytes [from, to) after ms (to 0: up to the end).
    void SendLater(int fd, std::vector<uint8_t> bytes, size_t from, int ms, size_t to = 0);
    std::string SetDelay(const std::string& word);
    std::string SetFault(const std::vector<std::string>& words);
    std::string SetRegister(const std::vector<std::string>& words);
    std::string TakeFrames();

    SimLoop& loop;
    in_addr address;
    uint16_t port;
    uint8_t unit;
    SimModbusModel& model;
    int listener = -1;
    int blackholeFiller = -1;
    std::map<int, Connection> connections;
    uint64_t nextConnection = 1;
    FaultSetting fault;
    int answerDelayMs = 0;
    std::map<uint16_t, uint16_t> overrides[3];
    std::vector<std::string> frames;
};
