// libFuzzer target: a station answer as the UDP transport delivers it, parsed and copied into
// the charging-station record.
#include "Globals.h"
#include "KEBAP30.h"
#include "NET.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What RECEIVE hands on: at most 1023 bytes, ended by the first NUL, byte for character.
    const std::string datagram(reinterpret_cast<const char*>(data), std::min<size_t>(size, 1023));
    const wxString answer(datagram.c_str(), wxConvISO8859_1);

    KEBAP30 client;
    const wxArrayString entries = client.ParseReport(answer);
    // Every entry came from one line: there are never more entries than line feeds.
    if (entries.size() > size_t(std::count(datagram.begin(), datagram.end(), '\n'))) std::abort();
    if (entries.size() != client.Lines.size()) std::abort();
    client.CopyReport1();
    client.CopyReport2();
    client.CopyReport3();
    client.CopyReport100();
    NET::KebaAnswerCode(answer);
    return 0;
}
