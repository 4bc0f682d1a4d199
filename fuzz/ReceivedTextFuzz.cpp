// libFuzzer target for the text the program makes of outside bytes: a datagram received by the
// UDP server and a log file opened in the log viewer.
#include "LogView.h"
#include "UDPServer.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    // The server keeps at most 1023 bytes, NUL-terminated, as recvfrom leaves them.
    const size_t kept = size < 1023 ? size : 1023;
    char datagram[1024];
    std::memcpy(datagram, bytes, kept);
    datagram[kept] = '\0';
    const wxString text = DatagramText(datagram, static_cast<int32_t>(kept));
    // No character is invented: at most one per byte up to the first NUL.
    if (text.length() > strnlen(datagram, kept)) std::abort();

    const wxString shown = LogViewText(std::string(bytes, size));
    // Every line break ends up a line feed, and a non-empty file shows as whole lines.
    if (shown.Find('\r') != wxNOT_FOUND) std::abort();
    if (!shown.empty() && !shown.EndsWith("\n")) std::abort();
    return 0;
}
