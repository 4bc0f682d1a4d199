// The lock that keeps a second program out of a working directory.
#include "InstanceLock.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {
// FNV-1a, 64 bit: a stable hash (std::hash may differ between builds of two programs).
uint64_t Fnv1a(const wxScopedCharBuffer& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < bytes.length(); ++i) {
        hash ^= static_cast<unsigned char>(bytes.data()[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

wxString LockDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && wxDirExists(runtime)) return wxString::FromUTF8(runtime);
    return wxGetHomeDir();
}
}  // namespace

InstanceLock::InstanceLock(const wxString& directory)
    : dir(directory), lockPath(wxFileName(LockDir(), LockName(directory)).GetFullPath()) {
    checker = std::make_unique<wxSingleInstanceChecker>();
    // A lock that cannot be made (no writable lock folder) lets the program start: it must not
    // stay off for that, nor stop an unattended start with the toolkit's error box.
    wxLogNull quiet;
    checker->Create(LockName(dir), LockDir());
}

bool InstanceLock::AnotherRunning() const { return checker->IsAnotherRunning(); }

long InstanceLock::RunningProcess() const {
    // The lock file holds the process number of its owner as text.
    FILE* file = std::fopen(lockPath.fn_str(), "r");
    if (!file) return 0;
    long pid = 0;
    if (std::fscanf(file, "%ld", &pid) != 1) pid = 0;
    std::fclose(file);
    return pid;
}

wxString InstanceLock::Message() const {
    wxString text = _(L"Pellumo läuft in diesem Ordner schon");
    const long pid = RunningProcess();
    if (pid > 0) text << wxString::Format(_(" (Prozess %ld)"), pid);
    return text + ":\n" + dir + "\n" + _("Dieser zweite Start endet.");
}

wxString InstanceLock::LockName(const wxString& dir) {
    return wxString::Format("orvento-%016llx.lock",
                            static_cast<unsigned long long>(Fnv1a(dir.utf8_str())));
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
