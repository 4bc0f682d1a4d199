// The session export "Sessions.csv".
#include "SessionCsv.h"
#include "LOGClass.h"
#include "TextFiles.h"
#include "WriteStatus.h"
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kLineEnd[] = "\r\n";

std::string Utf8(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// True when the file's last byte ends a line (or the file is empty): a row cut off by a power
// cut, or a file saved by a spreadsheet without a final line break, must not swallow the next.
bool EndsWithLine(int fd, off_t size) {
    if (size == 0) return true;
    char last = 0;
    return pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}
}  // namespace

std::string SessionCsv::Header() {
    return std::string("Start,Ende,Dauer [s],Energie [Wh],Netzbezug [Wh],Oekobilanz [%],"
                       "Fahrzeug,Modell") + kLineEnd;
}

std::string SessionCsv::Row(const Zeile& z) {
    std::string row = LocalIso(z.start) + "," + LocalIso(z.ende) + ",";
    row += std::to_string(z.dauer) + "," + std::to_string(z.energie) + ",";
    row += std::to_string(z.netzbezug) + "," + std::to_string(z.oekobilanz) + ",";
    row += TextField(Utf8(z.fahrzeug)) + "," + TextField(Utf8(z.modell)) + kLineEnd;
    return row;
}

std::string SessionCsv::Field(const std::string& utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string SessionCsv::TextField(const std::string& utf8) {
    // A spreadsheet reads a cell that starts like this as a formula: the apostrophe keeps the
    // vehicle's name a text.
    const bool formula = !utf8.empty() && std::string("=+-@").find(utf8[0]) != std::string::npos;
    return Field(formula ? "'" + utf8 : utf8);
}

std::string SessionCsv::LocalIso(int32_t seconds) {
    const time_t t = seconds;
    struct tm local {};
    localtime_r(&t, &local);
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "";
    return buffer;
}

namespace {
int AppendRow(const wxString& file, const std::string& row) {
    const int fd = open(file.fn_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    struct stat info {};
    std::string bytes;
    if (fstat(fd, &info) == 0) {
        if (info.st_size == 0) bytes = SessionCsv::Header();
        else if (!EndsWithLine(fd, info.st_size)) bytes = kLineEnd;
    }
    bytes += row;
    // With O_APPEND the row lands whole after whatever is there; one that does not fit is taken
    // back, so a full card leaves no half row.
    int error = AppendWhole(fd, bytes);
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}
}  // namespace

bool SessionCsv::Append(const Zeile& zeile) const {
    if (LOGClass::IsQuiet()) return true;  // a simulated run: nothing to write
    const auto lock = LockFile(file);
    return WriteStatus::Report(file, AppendRow(file, Row(zeile)));
}
