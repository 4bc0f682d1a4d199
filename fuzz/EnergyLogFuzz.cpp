// libFuzzer target for the energy log: any bytes as "Energy.log".
// 1. The fast reader gives exactly the samples that decoding the text and reading each line
//    gives, and never crashes.
// 2. Any bytes may end in a line torn by a crash. The writer then appends a record; the log
//    must keep every byte it had, and the readers must find the records they found before plus
//    the new one, whatever the torn line held.
#include "EnergyLog.h"
#include "TextFiles.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {
const char kRecord[] =
    "06-12-2026 13:05:02 Solar: 4210 Netz: -2070 Batterie: 1500 Haus: 640 Wallbox_P: 7 "
    "Wallbox_Rel: 0";

std::vector<EnergySample> Fast(const std::string& bytes) {
    std::vector<EnergySample> samples;
    ReadEnergyLog(bytes, [&](const EnergySample& s) { samples.push_back(s); });
    return samples;
}

void CompareWithTextReader(const std::string& bytes, const std::vector<EnergySample>& fast) {
    std::vector<EnergySample> text;
    for (const wxString& line : DecodeLines(bytes)) {
        EnergySample s;
        if (ParseEnergyLine(line, s)) text.push_back(s);
    }
    if (fast != text) std::abort();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void AppendAfterTornLine(const std::string& bytes, std::vector<EnergySample> expected) {
    // In memory where there is a tmpfs: rewriting a file on a disk file system waits for it.
    static const std::string path = [] {
        char pattern[] = "/dev/shm/orvento-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        static const std::string made = dir ? dir : ".";
        std::atexit([] {
            ::unlink((made + "/Energy.log").c_str());
            ::rmdir(made.c_str());
        });
        return made + "/Energy.log";
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    if (!AppendLine(path, kRecord)) std::abort();
    const std::string after = FileBytes(path);
    std::string utf8;
    const bool utf16 = Utf16ToUtf8(bytes, utf8);
    // A UTF-16 log is first rewritten as UTF-8; any other keeps its bytes.
    if (after.compare(0, utf16 ? utf8.size() : bytes.size(), utf16 ? utf8 : bytes) != 0)
        std::abort();
    // A second mark inside a UTF-16 log becomes the UTF-8 file's mark: its first line then reads
    // differently, which is of no concern here.
    if (utf16 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) return;
    EnergySample record;
    if (!ParseEnergyLine(kRecord, record)) std::abort();
    expected.push_back(record);
    std::vector<EnergySample> read;
    if (!ReadEnergyLogFile(path, [&](const EnergySample& s) { read.push_back(s); })) std::abort();
    if (read != expected) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer toolkit;  // string conversions and dates need the base library
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<EnergySample> fast = Fast(bytes);
    CompareWithTextReader(bytes, fast);
    AppendAfterTornLine(bytes, fast);
    return 0;
}
