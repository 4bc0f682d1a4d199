// Modbus TCP master (placeholder until the client lands).
#include "MODBUS.h"
#include <cstring>

bool DottedDecimalAddress(const wxString&, uint32_t&) { return false; }

MODBUS::MODBUS() {
    FD_ZERO(&rset);
    FD_ZERO(&wset);
    std::memset(ibuf, 0, sizeof ibuf);
}
MODBUS::~MODBUS() { Close(); }
int32_t MODBUS::Connect(wxString) { return -8; }
int32_t MODBUS::Read(const int32_t*) { return -8; }
int32_t MODBUS::Write(const int32_t*, int32_t) { return -5; }
int32_t MODBUS::Close() { return 0; }
int32_t MODBUS::Reg2Integer() { return ibuf[9] * 256 + ibuf[10]; }
double MODBUS::Reg2Double() { return Reg2Integer(); }
int32_t MODBUS::Reg2Bool() { return ibuf[9] != 0 ? 1 : 0; }
void MODBUS::Reg2EVstatus() {}
int32_t MODBUS::TryConnect(uint32_t) { return -1; }
int32_t MODBUS::ReceiveFrame() { return 0; }
int32_t MODBUS::FailRead(int32_t code, const wxString&, bool) { return code; }
void MODBUS::BuildRequest(unsigned char*, uint8_t, const int32_t*, int32_t) {}
