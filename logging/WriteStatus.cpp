// What the program could not write to its files, for the notice in the main window.
#include "WriteStatus.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {
struct Failure {
    wxString text;
    uint64_t order = 0;  // newer failures have larger numbers
};

std::mutex guard;
std::map<wxString, Failure> failing;  // by the path as the writer named it
uint64_t changes = 0;
uint64_t nextOrder = 0;

wxString Reason(int error) {
    char buffer[128];
    // The GNU strerror_r: returns the text, in buffer or a static one.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return wxString::FromUTF8(text ? text : "");
}
}  // namespace

wxString WriteStatus::Text(const wxString& path, int error) {
    const wxString name = wxFileName(path).GetFullName();
    const wxString missed = name + _(" nicht geschrieben");
    if (error == ENOSPC || error == EDQUOT) return _("Speicher voll: ") + missed;
    if (error == EROFS) return _(L"Speicher schreibgesch\u00fctzt: ") + missed;
    return missed + " (" + Reason(error) + ")";
}

void WriteStatus::Failed(const wxString& path, int error) {
    const wxString text = Text(path, error);
    bool fresh = false;
    {
        const std::lock_guard<std::mutex> lock(guard);
        Failure& failure = failing[path];
        fresh = failure.text != text;
        failure.text = text;
        failure.order = ++nextOrder;
        ++changes;
    }
    // Also on the error output, once per new failure: without a window (or with nobody looking
    // at it) the desktop session keeps that output in its log.
    if (fresh) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(text.utf8_str()));
        std::fflush(stderr);
    }
}

void WriteStatus::Written(const wxString& path) {
    const std::lock_guard<std::mutex> lock(guard);
    if (failing.erase(path) > 0) ++changes;
}

bool WriteStatus::Report(const wxString& path, int error) {
    if (error == 0) Written(path);
    else Failed(path, error);
    return error == 0;
}

wxString WriteStatus::Notice() {
    const std::lock_guard<std::mutex> lock(guard);
    const Failure* newest = nullptr;
    for (const auto& entry : failing)
        if (!newest || entry.second.order > newest->order) newest = &entry.second;
    return newest ? newest->text : wxString();
}

uint64_t WriteStatus::Changes() {
    const std::lock_guard<std::mutex> lock(guard);
    return changes;
}

wxString WriteStatus::FailureOf(const wxString& path) {
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = failing.find(path);
    return found == failing.end() ? wxString() : found->second.text;
}

void WriteStatus::ResetForTesting() {
    const std::lock_guard<std::mutex> lock(guard);
    failing.clear();
    ++changes;
}
