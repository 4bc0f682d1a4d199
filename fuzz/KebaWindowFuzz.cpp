// libFuzzer target: what arrives in one answer window of the station, several datagrams in a
// row (late answers, status pushes, garbage, the answer), taken apart as the client takes
// them: only the answer to the request counts, and it alone reaches the record.
// Input: first byte picks the request, the rest are datagrams separated by 0x1E.
#include "Globals.h"
#include "KEBAP30.h"
#include "NET.h"
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
const char* const kRequests[] = {"report 1", "report 2", "report 3", "report 100", "ena 1",
                                 "curr 6000"};

bool StartsWithTch(const wxString& text) { return text.Left(4) == "TCH-"; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const wxString request = kRequests[data[0] % 6];
    const cUDP::Acceptor accept = KEBAP30::AcceptorFor(request);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    KEBAP30 client;
    for (size_t start = 0; start <= rest.size();) {
        size_t end = rest.find('\x1E', start);
        if (end == std::string::npos) end = rest.size();
        // As RECEIVE delivers a datagram: at most 1023 bytes, ended by the first NUL.
        const std::string bytes = rest.substr(start, std::min<size_t>(end - start, 1023));
        const wxString datagram(bytes.c_str(), wxConvISO8859_1);
        start = end + 1;
        if (!accept(datagram)) continue;
        if (request.StartsWith("report ")) {
            // An accepted datagram is the report asked for, by its ID, nothing else.
            const wxArrayString entries = client.ParseReport(datagram);
            if (entries.empty() || "report " + entries[0] != request) std::abort();
            client.CopyReport1();
            client.CopyReport2();
            client.CopyReport3();
            client.CopyReport100();
        } else if (!StartsWithTch(datagram)) {
            std::abort();  // a command takes only an acknowledgement
        }
        NET::KebaAnswerCode(datagram);
        break;  // the first acceptable datagram ends the window
    }
    return 0;
}
