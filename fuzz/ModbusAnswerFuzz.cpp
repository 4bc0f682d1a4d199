// libFuzzer target: arbitrary bytes as a device's answer to the Modbus client's read.
#include "Globals.h"
#include "MODBUS.h"
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

// Failed reads are logged; in /proc no log file can be created, so the run leaves no files
// behind and every entry costs the same.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return chdir("/proc"); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    // The answer waits in the socket, then the device hangs up: nothing waits for the clock.
    const bool written = write(ends[1], data + 1, size - 1) == ssize_t(size - 1);
    shutdown(ends[1], SHUT_WR);
    if (written) {
        static const int32_t kinds[3][3] = {{0, 1, 100}, {1, 1, 300}, {3, 1, 400}};
        MODBUS bus;
        bus.Socket = ends[0];
        if (bus.Read(kinds[data[0] % 3]) == 0) {
            (void)bus.Reg2Integer();
            (void)bus.Reg2Bool();
            bus.Reg2EVstatus();
        }
        bus.Close();
    } else {
        close(ends[0]);
    }
    close(ends[1]);
    // And the frame collector alone, as the storage reader uses it, on a fresh pair.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
    if (write(ends[1], data, size) == ssize_t(size)) {
        shutdown(ends[1], SHUT_WR);
        unsigned char frame[261];
        fd_set rset;
        bool closed = false;
        const int got = ModbusSocket::ReceiveFrame(ends[0], frame, sizeof frame, 50, rset, closed);
        if (got < 0 || got > int(sizeof frame)) __builtin_trap();
    }
    close(ends[0]);
    close(ends[1]);
    return 0;
}
