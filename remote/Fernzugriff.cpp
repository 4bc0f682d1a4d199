// Reading and writing "Fernzugriff.cfg".
#include "Fernzugriff.h"
#include "TextFiles.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// A number field: its whole-number text, or the default for anything else (a port of "abc" or
// "99999999999" would otherwise turn into a surprise).
int WholeNumber(const wxString& text, int fallback) {
    long value = 0;
    if (!wxString(text).Trim(true).Trim(false).ToLong(&value)) return fallback;
    if (value < 0 || value > 65535) return fallback;
    return static_cast<int>(value);
}

struct Key {
    const char* name;
    wxString Fernzugriff::*text;
    int Fernzugriff::*number;
};

const Key kKeys[] = {
    {"MqttServer", &Fernzugriff::MqttServer, nullptr},
    {"MqttPort", nullptr, &Fernzugriff::MqttPort},
    {"MqttBenutzer", &Fernzugriff::MqttBenutzer, nullptr},
    {"MqttPasswort", &Fernzugriff::MqttPasswort, nullptr},
    {"MqttThema", &Fernzugriff::MqttThema, nullptr},
    {"HomeAssistant", nullptr, &Fernzugriff::HomeAssistant},
    {"Fernsteuerung", nullptr, &Fernzugriff::Fernsteuerung},
    {"HttpPort", nullptr, &Fernzugriff::HttpPort},
    {"HttpAdresse", &Fernzugriff::HttpAdresse, nullptr},
    {"HttpPasswort", &Fernzugriff::HttpPasswort, nullptr},
    {"HttpNamen", &Fernzugriff::HttpNamen, nullptr},
};

// Creates the file private, or makes an existing one private, before it is replaced: the rewrite
// keeps the mode of the file it replaces, so the new content is never readable by others.
bool MakePrivate(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    return ::close(fd) == 0 && ok;
}
}  // namespace

Fernzugriff Fernzugriff::Load(const wxString& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return Fernzugriff();
    return Parse(bytes);
}

Fernzugriff Fernzugriff::Parse(const std::string& bytes) {
    Fernzugriff settings;
    for (const wxString& line : DecodeLines(bytes)) {
        const int eq = line.Find('=');
        if (eq == wxNOT_FOUND) continue;
        const wxString key = line.Left(eq).Trim(true).Trim(false);
        const wxString value = line.Mid(eq + 1);
        for (const Key& k : kKeys) {
            if (key != k.name) continue;
            // Texts stay as typed (a password may end in a blank); numbers ignore blanks.
            if (k.text) settings.*k.text = value;
            else settings.*k.number = WholeNumber(value, settings.*k.number);
        }
    }
    // Two flags that read anything but 0 and 1 as their default.
    if (settings.HomeAssistant != 0) settings.HomeAssistant = 1;
    if (settings.Fernsteuerung != 1) settings.Fernsteuerung = 0;
    if (settings.MqttPort == 0) settings.MqttPort = 1883;
    return settings;
}

std::string Fernzugriff::Text() const {
    std::vector<wxString> lines;
    for (const Key& k : kKeys) {
        const wxString value = k.text ? this->*k.text : wxString::Format("%d", this->*k.number);
        lines.push_back(wxString(k.name) + "=" + value);
    }
    return EncodeLines(lines);
}

bool Fernzugriff::Save(const wxString& path) const {
    const std::string target(path.fn_str());
    if (!MakePrivate(target)) return false;
    if (!RewriteWholeFile(path, Text())) return false;
    return ::chmod(target.c_str(), 0600) == 0;
}

bool Fernzugriff::operator==(const Fernzugriff& o) const {
    return Text() == o.Text();
}
