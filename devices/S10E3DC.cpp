// E3/DC S10 storage reader: eight holding-register reads over one Modbus TCP connection.
#include "S10E3DC.h"
#include "Globals.h"
#include "MODBUS.h"
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/intl.h>

namespace {
constexpr uint8_t StorageUnit = 9;

struct Step {
    int32_t registerNumber;  // 1-based, as the device documents it
    int32_t count;           // 16-bit registers
};

// The order matters: the statuses of the roles are set as their steps succeed.
constexpr Step Sequence[8] = {
    {S10E3DC::SolarRegister, 2},      {S10E3DC::HausRegister, 2},
    {S10E3DC::SpeicherRegister, 2},   {S10E3DC::NetzRegister, 2},
    {S10E3DC::NotstromRegister, 1},   {S10E3DC::BatterySOCRegister, 1},
    {S10E3DC::ModellRegister, 16},    {S10E3DC::FirmwareRegister, 16}};

// The values of one call; they reach the records only when all eight steps succeeded.
struct Reading {
    double solar = 0, haus = 0, speicher = 0, netz = 0;
    int32_t notstrom = 0, soc = 0;
    wxString modell, firmware;
};

struct Failure {
    int32_t code;
    const wchar_t* text;
};

int32_t SignedFirstRegister(const unsigned char* answer) {
    const int32_t value = answer[9] << 8 | answer[10];
    return value >= 0x8000 ? value - 65536 : value;
}

// 32 bytes, one character per byte; the NUL padding of the device is cut off.
wxString Text32(const unsigned char* answer) {
    wxString text;
    for (int i = 0; i < 32 && answer[9 + i] != 0; ++i) text += wxUniChar(answer[9 + i]);
    return text;
}

void Store(Reading& reading, int step, const unsigned char* answer) {
    switch (step) {
    case 0: reading.solar = SignedFirstRegister(answer); Solar.Status = 0; break;
    case 1: reading.haus = SignedFirstRegister(answer); Haus.Status = 0; break;
    case 2: reading.speicher = SignedFirstRegister(answer); Speicher.Status = 0; break;
    case 3: reading.netz = SignedFirstRegister(answer); Netz.Status = 0; break;
    case 4: reading.notstrom = answer[10]; break;
    case 5: reading.soc = answer[10]; break;
    case 6: reading.modell = Text32(answer); WR.Status = 0; break;
    default: reading.firmware = Text32(answer); break;
    }
}

// One request and its answer; code 0 when the answer is usable.
Failure Exchange(int fd, const Step& step, unsigned char* answer, fd_set& rset, int waitMs) {
    const int32_t address = step.registerNumber - 1;
    const unsigned char request[12] = {0, 0, 0, 0, 0, 6, StorageUnit, 3,
                                       uint8_t(address >> 8), uint8_t(address),
                                       uint8_t(step.count >> 8), uint8_t(step.count)};
    if (send(fd, request, sizeof request, MSG_NOSIGNAL) <= 10) return {-5, L"S10 Sendefehler"};
    std::memset(answer, 0, 261);
    bool peerClosed = false;
    const int got =
        ModbusSocket::ReceiveFrame(fd, answer, 261, waitMs, rset, peerClosed);
    if (got == 0 && !peerClosed) return {-8, L"S10 select Fehler"};
    if (got == 0) return {-6, L"S10 Keine Daten empfangen"};
    if (got <= 3) return {-7, L"S10 Antwort zu kurz"};
    if (answer[7] & 0x80) return {-7, L"S10 Fehlerbyte in \u00dcbertragung gesetzt"};
    if (got != 9 + 2 * step.count) return {-7, L"S10 falsche L\u00e4nge"};
    return {0, nullptr};
}
}  // namespace

int32_t S10E3DC::Fail(int socket, int32_t code, const wxString& text) {
    ++ErrCount;
    watch.Failed(text);
    if (socket >= 0) close(socket);
    return code;
}

int32_t S10E3DC::ReadRegister(wxString Ip, wxString /*Register: every call reads all*/) {
    if (!watch.Due(Ip)) {
        Solar.Status = Haus.Status = Speicher.Status = Netz.Status = WR.Status =
            DeviceWatch::Absent;
        return DeviceWatch::Absent;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (!ModbusSocket::Selectable(fd)) return Fail(fd, -1, _("S10 Socketfehler"));
    fd_set rset, wset;
    uint32_t address = 0;
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // A refused connection or an address that does not parse is no connection either.
    if (!DottedDecimalAddress(Ip, address) ||
        !ModbusSocket::ConnectWithin(fd, address, ConnectWaitMs, rset, wset))
        return Fail(fd, -3, _("S10 connect Fehler"));
    fcntl(fd, F_SETFL, flags);

    Reading reading;
    unsigned char answer[261];
    const int waitMs = watch.IsAnswering() ? AnsweringWaitMs : AnswerWaitMs;
    for (int step = 0; step < 8; ++step) {
        const Failure failure = Exchange(fd, Sequence[step], answer, rset, waitMs);
        if (failure.code != 0) return Fail(fd, failure.code, _(failure.text));
        Store(reading, step, answer);
    }
    close(fd);
    Solar.Leistung = reading.solar;
    Haus.Leistung = reading.haus;
    Speicher.Leistung = reading.speicher;
    Netz.Leistung = reading.netz;
    Solar.Notstrom = reading.notstrom;
    Solar.BatterySOC = reading.soc;
    Solar.Modell = reading.modell;
    Solar.Firmware = reading.firmware;
    ErrCount = 0;
    watch.Answered();
    return 0;
}
