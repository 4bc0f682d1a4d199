// The lock that keeps a second program out of a working directory.
#include "InstanceLock.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

const char* const InstanceLock::FileName = ".orvento.lock";

namespace {
// The lock file, opened without changing it; a folder where it cannot be made (read-only) is
// locked itself, so two starts there still meet.
int OpenLockFile(const std::string& dir) {
    const std::string path = dir + "/" + InstanceLock::FileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Writes the holder's process number, for the message of a second start only.
void WriteProcessNumber(int fd) {
    const std::string text = std::to_string(long(::getpid())) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) < 0) {
        // A read-only lock (or folder): the lock holds all the same, the message names no number.
    }
}
}  // namespace

InstanceLock::InstanceLock(const wxString& directory) : dir(directory) {
    fd = OpenLockFile(std::string(directory.fn_str()));
    // A lock that cannot be made at all lets the program start: it must not stay off for that.
    if (fd < 0) return;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) WriteProcessNumber(fd);
    else another = errno == EWOULDBLOCK;
}

// The kernel releases the lock with the last descriptor anyway; closing it here lets a lock
// made and dropped in one process (tests) free the folder at once.
InstanceLock::~InstanceLock() {
    if (fd >= 0) ::close(fd);
}

long InstanceLock::RunningProcess() const {
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}

wxString InstanceLock::Message() const {
    wxString text = _(L"Pellumo läuft in diesem Ordner schon");
    const long pid = RunningProcess();
    if (pid > 0) text << wxString::Format(_(" (Prozess %ld)"), pid);
    return text + ":\n" + dir + "\n" + _("Dieser zweite Start endet.");
}

bool StartAllowed(const InstanceLock& lock) {
    if (!lock.AnotherRunning()) return true;
    const wxString message = lock.Message();
    // Also on the error output: after an automatic start nobody may be looking at the screen,
    // and the desktop session keeps that output in its log.
    std::fprintf(stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
    std::fflush(stderr);
    wxMessageBox(message, _("Pellumo"), wxOK | wxICON_INFORMATION | wxCENTRE);
    return false;
}
