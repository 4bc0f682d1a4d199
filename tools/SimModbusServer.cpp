// Modbus TCP server side of the simulator.
#include "SimModbusServer.h"
#include "SimLoop.h"
#include "SimNet.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Connections beyond this many are accepted and closed at once, so the client sees a hang-up
// rather than a stalled connect.
constexpr size_t MaxConnections = 32;
// Frames past this count are still answered but no longer recorded until "frames" empties the
// record.
constexpr size_t MaxFrames = 1000;
constexpr uint8_t IllegalFunction = 1, IllegalAddress = 2, IllegalValue = 3, DeviceFailure = 4,
                  TargetFailed = 0x0B;

// Reads a big-endian word: bytes 0x01 0x2C at this offset give 300.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
    return uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

// Base 0 accepts "0x10" as 16 and a leading 0 as octal. Empty text or trailing characters fail.
bool ParseInt(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);  // decimal or 0x hex
    return !text.empty() && end && *end == '\0';
}

// The function code with its high bit set, then the code: function 3 with code 2 gives 0x83 0x02.
std::vector<uint8_t> ExceptionPdu(uint8_t function, uint8_t code) {
    return {uint8_t(function | 0x80), code};
}
}  // namespace

// Each default answers illegal address, so a model overrides only what it serves.
uint8_t SimModbusModel::ReadCoils(uint16_t, uint16_t, std::vector<bool>&) { return IllegalAddress; }
uint8_t SimModbusModel::ReadRegisters(bool, uint16_t, uint16_t, std::vector<uint16_t>&) {
    return IllegalAddress;
}
uint8_t SimModbusModel::WriteRegister(uint16_t, uint16_t) { return IllegalAddress; }
uint8_t SimModbusModel::WriteCoil(uint16_t, bool) { return IllegalAddress; }

SimModbusServer::SimModbusServer(SimLoop& loop, const in_addr& address, uint16_t port,
                                 uint8_t unit, SimModbusModel& model)
    : loop(loop), address(address), port(port), unit(unit), model(model) {}

// Every connection is dropped first; Drop unwatches each before closing, as the loop requires.
SimModbusServer::~SimModbusServer() {
    while (!connections.empty()) Drop(connections.begin()->first);
    CloseListener();
}

bool SimModbusServer::Start(std::string& error) { return OpenListener(16, error); }

bool SimModbusServer::OpenListener(int backlog, std::string& error) {
    listener = ListenTcp(address, port, backlog, error);
    if (listener < 0) return false;
    loop.Watch(listener, POLLIN, [this](short) { AcceptAll(); });
    return true;
}

void SimModbusServer::CloseListener() {
    if (blackholeFiller >= 0) close(blackholeFiller);
    blackholeFiller = -1;
    if (listener < 0) return;
    loop.Unwatch(listener);
    close(listener);
    listener = -1;
}

// In blackhole the listener is not drained, so its accept queue stays full. At most 64 connections
// are taken per call; the rest stay readable and come on the next poll.
void SimModbusServer::AcceptAll() {
    if (listener < 0 || fault.kind == SimFault::Blackhole) return;
    for (int round = 0; round < 64; ++round) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (connections.size() >= MaxConnections) {
            close(fd);
            continue;
        }
        const int one = 1;  // answers leave at once, also the second part of a split one
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The per-connection id lets delayed sends tell this client from a later one that reuses
        // the same descriptor number.
        connections[fd] = Connection{nextConnection++, {}};
        loop.Watch(fd, POLLIN, [this, fd](short) { ReadFrom(fd); });
    }
}

void SimModbusServer::Drop(int fd) {
    loop.Unwatch(fd);
    close(fd);
    connections.erase(fd);
}

void SimModbusServer::ReadFrom(int fd) {
    auto found = connections.find(fd);
    if (found == connections.end()) return;
    uint8_t chunk[512];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    // A transient error waits for the next readiness. End of stream or any other error drops the
    // connection.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
        Drop(fd);
        return;
    }
    // TCP may split or join requests, so bytes are buffered until whole frames can be cut.
    found->second.input.insert(found->second.input.end(), chunk, chunk + got);
    ProcessFrames(fd);
}

// The MBAP header is the transaction id (0-1), protocol (2-3), length (4-5, counting the unit byte
// and PDU) and unit (6). A frame is 6 + length bytes: a read request with length 6 is 12 bytes.
// The connection is looked up again each turn because Answer may have dropped it.
void SimModbusServer::ProcessFrames(int fd) {
    for (;;) {
        auto found = connections.find(fd);
        if (found == connections.end()) return;
        std::vector<uint8_t>& input = found->second.input;
        if (input.size() < 7) return;
        const uint16_t length = Word(input, 4);
        // Not Modbus TCP: a standard server drops such a connection.
        if (Word(input, 2) != 0 || length < 2 || length > 254) {
            Drop(fd);
            return;
        }
        if (input.size() < 6u + length) return;
        std::vector<uint8_t> request(input.begin(), input.begin() + 6 + length);
        input.erase(input.begin(), input.begin() + 6 + length);
        if (frames.size() < MaxFrames) frames.push_back(HexBytes(request.data(), request.size()));
        Answer(fd, request);
    }
}

// Refuse and Blackhole act on the listener, not on answers. A negative address matches every
// request; otherwise bytes 8-9, the start address, must match.
bool SimModbusServer::FaultApplies(const std::vector<uint8_t>& request) const {
    if (fault.kind == SimFault::None || fault.kind == SimFault::Refuse ||
        fault.kind == SimFault::Blackhole)
        return false;
    return fault.address < 0 || Word(request, 8) == fault.address;
}

void SimModbusServer::Answer(int fd, const std::vector<uint8_t>& request) {
    std::vector<uint8_t> pdu = Pdu(request);
    const bool faulty = FaultApplies(request);
    // Kind and delay are taken before the count may reset the setting, so the last application
    // still uses them. With times 2, the second faulty answer brings it to 0 and clears the fault,
    // but it is still answered faulty.
    const SimFault kind = faulty ? fault.kind : SimFault::None;
    const int ms = fault.ms;
    if (faulty && fault.times > 0 && --fault.times == 0) fault = FaultSetting();
    if (kind == SimFault::NoAnswer) return;
    if (kind == SimFault::Close) {
        Drop(fd);
        return;
    }
    if (kind == SimFault::Exception) pdu = ExceptionPdu(request[7], DeviceFailure);
    // The length field is computed after this, so the header stays consistent while the body is a
    // byte short or long. For a two-register read, a 6-byte PDU becomes 5 with length 6.
    if (kind == SimFault::Shorter && pdu.size() > 1) pdu.pop_back();
    if (kind == SimFault::Longer) pdu.push_back(0);
    // The first seven bytes are echoed, and bytes 4-5 are then rewritten as the PDU size plus the
    // unit byte.
    std::vector<uint8_t> answer(request.begin(), request.begin() + 7);  // id, protocol, unit echoed
    answer[4] = uint8_t((pdu.size() + 1) >> 8);
    answer[5] = uint8_t(pdu.size() + 1);
    answer.insert(answer.end(), pdu.begin(), pdu.end());
    if (kind == SimFault::Short) {
        // Only the transaction id and the first protocol byte go out before the hang-up.
        Send(fd, answer, 0, 3);
        Drop(fd);
    } else if (kind == SimFault::Slow) {
        SendLater(fd, answer, 0, ms + answerDelayMs);
    } else if (kind == SimFault::Split) {
        // The first five bytes leave after the common delay; the rest follow ms later.
        SendLater(fd, answer, 0, answerDelayMs, 5);
        SendLater(fd, answer, 5, ms + answerDelayMs);
    } else if (answerDelayMs > 0) {
        SendLater(fd, answer, 0, answerDelayMs);
    } else {
        Send(fd, answer, 0, answer.size());
    }
}

void SimModbusServer::Send(int fd, const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    // A few bytes into an idle socket; a client that went away just loses them.
    if (from < to) (void)send(fd, bytes.data() + from, to - from, MSG_NOSIGNAL);
}

void SimModbusServer::SendLater(int fd, std::vector<uint8_t> bytes, size_t from, int ms,
                                size_t to) {
    // A to of 0 means the whole buffer. Only a call with an explicit end and no delay sends at
    // once; otherwise it goes through a loop timer, even at 0 ms.
    if (ms <= 0 && to != 0) return Send(fd, bytes, from, to);
    // count is checked first so operator[] does not insert an entry for an unknown fd.
    const uint64_t id = connections.count(fd) ? connections[fd].id : 0;
    if (to == 0) to = bytes.size();
    loop.After(ms, [this, fd, id, bytes = std::move(bytes), from, to] {
        auto found = connections.find(fd);
        // The client may have hung up and the descriptor been reused meanwhile.
        if (found != connections.end() && found->second.id == id) Send(fd, bytes, from, to);
    });
}

// A wrong unit gives exception 0x0B. Only functions 1, 3, 4, 5 and 6 are served, and each of their
// requests is exactly 12 bytes: header, function, address word, value or count word.
std::vector<uint8_t> SimModbusServer::Pdu(const std::vector<uint8_t>& request) {
    const uint8_t function = request[7];
    if (request[6] != unit) return ExceptionPdu(function, TargetFailed);
    if (function != 1 && function != 3 && function != 4 && function != 5 && function != 6)
        return ExceptionPdu(function, IllegalFunction);
    if (request.size() != 12) return ExceptionPdu(function, IllegalValue);
    const uint16_t address = Word(request, 8);
    const uint16_t value = Word(request, 10);
    if (function == 5) {
        // A coil write must carry 0xFF00 for on or 0x0000 for off; a successful write echoes the
        // request PDU.
        if (value != 0xFF00 && value != 0x0000) return ExceptionPdu(function, IllegalValue);
        const uint8_t code = model.WriteCoil(address, value == 0xFF00);
        if (code) return ExceptionPdu(function, code);
        return std::vector<uint8_t>(request.begin() + 7, request.end());
    }
    if (function == 6) {
        const uint8_t code = model.WriteRegister(address, value);
        if (code) return ExceptionPdu(function, code);
        return std::vector<uint8_t>(request.begin() + 7, request.end());
    }
    return ReadPdu(function, address, value);
}

// Coil reads allow 1..2000 coils and register reads 1..125. Coils pack eight to a byte, lowest
// first: 10 coils need 2 bytes, and coil 9 is bit 1 of the second.
std::vector<uint8_t> SimModbusServer::ReadPdu(uint8_t function, uint16_t address, uint16_t count) {
    if (function == 1) {
        if (count < 1 || count > 2000) return ExceptionPdu(function, IllegalValue);
        std::vector<bool> coils;
        const uint8_t code = model.ReadCoils(address, count, coils);
        if (code) return ExceptionPdu(function, code);
        // Coils become words so the same override code serves all three tables.
        std::vector<uint16_t> values(coils.begin(), coils.end());
        ApplyOverrides(CoilTable, address, values);
        std::vector<uint8_t> pdu{function, uint8_t((count + 7) / 8)};
        pdu.resize(2 + pdu[1], 0);
        for (uint16_t i = 0; i < count && i < values.size(); ++i)
            if (values[i]) pdu[2 + i / 8] |= uint8_t(1 << (i % 8));
        return pdu;
    }
    if (count < 1 || count > 125) return ExceptionPdu(function, IllegalValue);
    std::vector<uint16_t> registers;
    const uint8_t code = model.ReadRegisters(function == 4, address, count, registers);
    if (code) return ExceptionPdu(function, code);
    // A model result that is short is padded with zeros, and a long one is cut to the count asked.
    registers.resize(count, 0);
    ApplyOverrides(function == 4 ? InputTable : HoldingTable, address, registers);
    std::vector<uint8_t> pdu{function, uint8_t(count * 2)};
    for (uint16_t value : registers) {
        pdu.push_back(uint8_t(value >> 8));
        pdu.push_back(uint8_t(value));
    }
    return pdu;
}

// Overrides inside the window replace model values. With first 100 and three values, an override
// at 102 lands in index 2, while one at 99 or 103 is ignored.
void SimModbusServer::ApplyOverrides(Table table, uint16_t first, std::vector<uint16_t>& values) const {
    for (const auto& entry : overrides[table])
        if (entry.first >= first && entry.first - first < int(values.size()))
            values[entry.first - first] = entry.second;
}

// Takes in, without the loop, what has already arrived: up to eight rounds of accepting and
// non-blocking reads. It stops once nothing is readable and no connection waits.
void SimModbusServer::Settle() {
    for (int round = 0; round < 8; ++round) {
        AcceptAll();
        std::vector<int> fds;
        for (const auto& entry : connections) fds.push_back(entry.first);
        bool any = false;
        for (int fd : fds) {
            pollfd one{fd, POLLIN, 0};
            if (poll(&one, 1, 0) == 1) {
                ReadFrom(fd);
                any = true;
            }
        }
        pollfd waiting{listener, POLLIN, 0};
        // In blackhole the waiting connection is the filler, which is never accepted, so the
        // listener is not polled.
        if (!any && (listener < 0 || fault.kind == SimFault::Blackhole || poll(&waiting, 1, 0) != 1))
            return;
    }
}

// False means these words are not this server's, so the caller can try others.
bool SimModbusServer::Control(const std::vector<std::string>& words, std::string& reply) {
    if (words.empty()) return false;
    if (words[0] == "fault") reply = SetFault(words);
    else if (words[0] == "reg") reply = SetRegister(words);
    else if (words[0] == "frames" && words.size() == 1) reply = TakeFrames();
    else if (words[0] == "delay" && words.size() == 2) reply = SetDelay(words[1]);
    else return false;
    return true;
}

std::string SimModbusServer::SetDelay(const std::string& word) {
    long ms = 0;
    if (!ParseInt(word, ms) || ms < 0 || ms > 60000) return "error delay: ms must be 0..60000";
    answerDelayMs = int(ms);
    return "ok";
}

// Settle runs first so requests sent just before the command are included; taking the record
// empties it.
std::string SimModbusServer::TakeFrames() {
    Settle();
    std::string reply = "ok";
    for (const std::string& frame : frames) reply += " " + frame;
    frames.clear();
    return reply;
}

// For example, "reg holding 0x10 500" makes holding register 16 read as 500 until "reg holding 16
// clear".
std::string SimModbusServer::SetRegister(const std::vector<std::string>& words) {
    static const std::map<std::string, Table> tables{
        {"coil", CoilTable}, {"input", InputTable}, {"holding", HoldingTable}};
    long where = 0, value = 0;
    if (words.size() != 4 || !tables.count(words[1]) || !ParseInt(words[2], where) || where < 0 ||
        where > 0xFFFF)
        return "error expected: reg <coil|input|holding> <address> <value|clear>";
    auto& table = overrides[tables.at(words[1])];
    if (words[3] == "clear") table.erase(uint16_t(where));
    else if (ParseInt(words[3], value) && value >= 0 && value <= 0xFFFF)
        table[uint16_t(where)] = uint16_t(value);
    else return "error reg: value must be 0..65535 or clear";
    return "ok";
}

// The form is fault <kind> [ms] [addr N] [times N], and the delay defaults to 5 ms. "times 0"
// fails as an unknown option because the count must be positive.
std::string SimModbusServer::SetFault(const std::vector<std::string>& words) {
    static const std::map<std::string, SimFault> kinds{
        {"none", SimFault::None}, {"noanswer", SimFault::NoAnswer},
        {"exception", SimFault::Exception}, {"short", SimFault::Short},
        {"shorter", SimFault::Shorter}, {"longer", SimFault::Longer}, {"close", SimFault::Close},
        {"slow", SimFault::Slow}, {"split", SimFault::Split}, {"refuse", SimFault::Refuse},
        {"blackhole", SimFault::Blackhole}};
    if (words.size() < 2 || !kinds.count(words[1])) return "error unknown fault";
    FaultSetting wanted;
    wanted.kind = kinds.at(words[1]);
    wanted.ms = 5;
    size_t i = 2;
    long number = 0;
    if (i < words.size() && ParseInt(words[i], number)) {
        if (number < 0 || number > 60000) return "error fault: ms must be 0..60000";
        wanted.ms = int(number);
        ++i;
    }
    for (; i + 1 < words.size(); i += 2) {
        if (!ParseInt(words[i + 1], number) || number < 0 || number > 0xFFFF)
            return "error fault: bad number " + words[i + 1];
        if (words[i] == "addr") wanted.address = int(number);
        else if (words[i] == "times" && number > 0) wanted.times = int(number);
        else return "error fault: unknown option " + words[i];
    }
    // A trailing option word without its number is rejected.
    if (i != words.size()) return "error fault: option without value";
    return ApplyListenerFault(wanted);
}

// The listener closes when entering refuse or blackhole and reopens on leaving; a switch between
// other kinds leaves it open. With no listener, connects are refused.
std::string SimModbusServer::ApplyListenerFault(const FaultSetting& wanted) {
    const bool listenerWasOff =
        fault.kind == SimFault::Refuse || fault.kind == SimFault::Blackhole;
    const bool listenerGoesOff =
        wanted.kind == SimFault::Refuse || wanted.kind == SimFault::Blackhole;
    fault = wanted;
    if (listenerWasOff || listenerGoesOff) CloseListener();
    std::string error;
    if (wanted.kind == SimFault::Refuse) return "ok";
    if (wanted.kind == SimFault::Blackhole) {
        if (!OpenListener(0, error)) return "error " + error;
        // The blackhole listener is not watched, so its pending connection stays queued.
        loop.Unwatch(listener);
        FillBacklog();
        return "ok";
    }
    if (listener < 0 && !OpenListener(16, error)) return "error " + error;
    return "ok";
}

// With a backlog of 0 one pending connection fills the accept queue; the kernel then drops
// every further SYN, so a client's connect never completes, as with a device that is switched
// off.
void SimModbusServer::FillBacklog() {
    // This connection takes the single queue slot.
    blackholeFiller = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (blackholeFiller < 0) return;
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr = address;
    where.sin_port = htons(port);
    (void)connect(blackholeFiller, reinterpret_cast<sockaddr*>(&where), sizeof where);
    pollfd done{blackholeFiller, POLLOUT, 0};
    (void)poll(&done, 1, 100);  // loopback completes at once; bounded in any case
}
