// Minimal Modbus TCP master: one short-lived connection to port 502, one request at a time.
#pragma once
#include <cstdint>
#include <sys/select.h>
#include <wx/string.h>

// Parses an IPv4 address written as four decimal numbers 0..255 (leading zeros are decimal,
// "192.168.002.010" is 192.168.2.10; blanks around the text are ignored). On success stores
// the address in network byte order and returns true; nothing else is accepted.
bool DottedDecimalAddress(const wxString& text, uint32_t& networkOrder);

// Socket steps shared by the Modbus client and the S10 reader (both talk to port 502).
namespace ModbusSocket {
constexpr uint16_t Port = 502;

// Starts a non-blocking connection of fd to address:502 and waits at most waitMs for it. True
// only for an established connection: a refused or failed one is false, whatever the wait
// reported. The caller restores blocking mode.
bool ConnectWithin(int fd, uint32_t address, int waitMs, fd_set& rset, fd_set& wset);

// Receives one answer frame into buf: keeps receiving until the frame is complete by its MBAP
// length, buf is full, the peer closes or waitMs has passed since the call. Returns the bytes
// received; peerClosed tells an orderly close (or reset) from time running out.
int ReceiveFrame(int fd, unsigned char* buf, int capacity, int waitMs, fd_set& rset,
                 bool& peerClosed);

// True when select() can watch fd (descriptors from FD_SETSIZE on would overrun an fd_set).
bool Selectable(int fd);
}  // namespace ModbusSocket

// Talks to the Phoenix Contact charge controller (unit 180); one object per device access.
// A register descriptor is three int32: kind (0 input, 1 holding, 3 coil), count (register
// pairs for kinds 0/1, coils for kind 3), start address (sent unchanged).
class MODBUS {
public:
    // Waits sized for a home network (a Pi on Wi-Fi sees round trips of 2-40 ms with spikes of
    // 100 ms). The connection wait is what all attempts of one object may spend together: a
    // refused connection returns at once and leaves it for the next attempt, a device that does
    // not answer uses it up once, so an absent controller costs a call ConnectWaitMs, not four
    // times that. Each answer frame may take a round trip plus the device's own few ms; a
    // caller that knows the device answered its last read may allow AnsweringWaitMs, which
    // also covers one TCP retransmission (at least 200 ms) after a lost packet.
    static constexpr int ConnectWaitMs = 150;
    static constexpr int AnswerWaitMs = 200;
    static constexpr int AnsweringWaitMs = 400;
    int answerWaitMs = AnswerWaitMs;  // bound of each answer frame of this object

    // Left of ConnectWaitMs for this object's connection attempts; a caller that must not
    // wait long (a command to an absent controller) sets it lower before Connect.
    int connectBudgetMs = ConnectWaitMs;

    // When set, failures are not written to Error.log but left in lastError for a caller that
    // logs them itself, throttled.
    bool quiet = false;
    wxString lastError;  // the error-log text of the last failure

    MODBUS();
    ~MODBUS();
    MODBUS(const MODBUS&) = delete;
    MODBUS& operator=(const MODBUS&) = delete;

    int32_t Connect(wxString ip);                     // descriptor >= 0, -1 no socket, -8 no connection
    int32_t Read(const int32_t* reg);                 // 0, -5, -6, -7, -8; answer in ibuf
    int32_t Write(const int32_t* reg, int32_t value); // 0 sent, -5 send failed
    int32_t Close();                                  // always 0, closes at most once

    int32_t Reg2Integer();   // first register, unsigned 16 bit
    double Reg2Double();     // the same as a double
    int32_t Reg2Bool();      // 1 when the first data byte is not 0
    void Reg2EVstatus();     // vehicle state letter into WallboxV

    int32_t Socket = -1;
    fd_set rset;
    fd_set wset;
    unsigned char ibuf[261];
    int32_t ErrCount = 0;  // kept for the record layout; failures count in ModbusErrcount

private:
    int32_t TryConnect(uint32_t address);
    void Report(const wxString& text);
    int32_t FailRead(int32_t code, const wxString& text, bool close);
    void BuildRequest(unsigned char* frame, uint8_t function, int32_t address, uint8_t byte10,
                      uint8_t byte11) const;
};
