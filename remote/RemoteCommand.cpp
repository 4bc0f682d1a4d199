// Set messages: reading their payload, the control's limits and the Event.log text.
#include "RemoteCommand.h"
#include <algorithm>
#include <cctype>

namespace {
// The highest current a set message may name; larger numbers are typing errors, not limits.
constexpr long kHoechsterStrom = 100000;
constexpr int kMindestStrom = 6000;

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
}  // namespace

wxString RemoteCommand::LogText(int angewendeterStrom) const {
    const wxString von = wxString::FromUTF8(("Fernsteuerung über " + quelle + ": ").c_str());
    if (kind == Kind::Modus) return von + "Modus " + (nurSonne ? "sonne" : "direkt");
    return von + wxString::Format("Ladestrom %d mA", angewendeterStrom);
}

int RemoteCommand::ClampCurrent(int mA, int maxLadeStrom) {
    return std::max(kMindestStrom, std::min(mA, maxLadeStrom));
}

std::optional<RemoteCommand> RemoteCommand::ParseMode(const std::string& payload) {
    std::string word = Trimmed(payload);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word != "sonne" && word != "direkt") return std::nullopt;
    RemoteCommand command;
    command.kind = Kind::Modus;
    command.nurSonne = word == "sonne";
    return command;
}

std::optional<RemoteCommand> RemoteCommand::ParseCurrent(const std::string& payload) {
    const std::string number = Trimmed(payload);
    // Digits only, and few enough that the value cannot overflow before the range check.
    if (number.empty() || number.size() > 7) return std::nullopt;
    if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long value = std::stol(number);
    if (value <= 0 || value > kHoechsterStrom) return std::nullopt;
    RemoteCommand command;
    command.kind = Kind::Ladestrom;
    command.strom = static_cast<int>(value);
    return command;
}
