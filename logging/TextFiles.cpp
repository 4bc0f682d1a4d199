// Whole-file reading, the safe rewrite through a temporary file and a rename, appending a line,
// and decoding text files.
#include "TextFiles.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Native(const wxString& path) { return std::string(path.fn_str()); }

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool ReadWholeFile(const wxString& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Read straight into the string, sized from the file; a log grows by a line a minute, so
    // this is the whole cost of reading it.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(size_t(info.st_size) + 4096);
    bool ok = true;
    for (;;) {
        if (bytes.capacity() - bytes.size() < 4096) bytes.reserve(bytes.capacity() * 2 + 65536);
        const size_t room = bytes.capacity() - bytes.size();
        const size_t old = bytes.size();
        bytes.resize(old + room);
        const ssize_t n = ::read(fd, &bytes[old], room);
        bytes.resize(old + (n > 0 ? size_t(n) : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
    }
    ::close(fd);
    return ok;
}

namespace {
// Gives the new file the old one's owner and permissions. Only root may hand a file to another
// user; anyone else still keeps the group where they belong to it. Owner first: a change of
// owner clears the set-id bits that the mode then restores.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not allowed: the file then belongs to this process, as any file it creates.
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        // The file keeps the private mode it was created with.
    }
}
}  // namespace

bool RewriteWholeFile(const wxString& path, const std::string& bytes, Flush flush) {
    const std::string target = Native(path);
    const std::string temp = target + ".tmp";
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // A temporary file left by a crash goes first, so that the new one is created afresh with the
    // mode below. A file that replaces another is created private and gets the old one's mode
    // only then: a private file is never readable by others, not even for a moment.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          replacing ? 0600 : 0644);
    if (fd < 0) return false;
    if (replacing) KeepOwnerAndMode(fd, old);
    // fsync before the rename: after a power cut the name points at complete data. Without it
    // the rename still replaces the file in one step (and ext4 flushes a file renamed over an
    // existing one before the rename is committed).
    const bool written = WriteAll(fd, bytes) && (flush == Flush::Atomic || ::fsync(fd) == 0);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace {
bool HasUtf16Mark(const unsigned char* head) {
    return (head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF);
}

bool StartsWithUtf16Mark(int fd) {
    unsigned char head[2] = {};
    return ::pread(fd, head, 2, 0) == 2 && HasUtf16Mark(head);
}

// True when the file's last byte is no line end: its last line (torn by a crash, or written by
// an editor) still waits for its line feed.
bool EndsWithinLine(int fd) {
    struct stat info {};
    char last = '\n';
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    if (::pread(fd, &last, 1, info.st_size - 1) != 1) return false;
    return last != '\n' && last != '\r';
}

// Rewrites a file saved as UTF-16 as UTF-8, once, so that its old lines and the appended ones
// share one encoding.
bool RewriteAsUtf8(const wxString& path) {
    std::string bytes, text;
    if (!ReadWholeFile(path, bytes)) return false;
    if (!Utf16ToUtf8(bytes, text)) return true;
    return RewriteWholeFile(path, text);
}

// Opens for appending, for reading too where allowed (to look at the last byte); a log the
// process may only write to still gets its entries.
int OpenForAppend(const std::string& target, bool& readable) {
    readable = true;
    int fd = ::open(target.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    return fd;
}
}  // namespace

bool AppendLine(const wxString& path, const std::string& line) {
    const std::string target = Native(path);
    bool readable = false;
    int fd = OpenForAppend(target, readable);
    if (fd >= 0 && readable && StartsWithUtf16Mark(fd)) {
        ::close(fd);
        if (!RewriteAsUtf8(path)) return false;
        fd = OpenForAppend(target, readable);
    }
    if (fd < 0) return false;
    // One write of the whole entry: with O_APPEND it lands at the end whatever else happened to
    // the file, and the lines before it are never written again.
    std::string entry;
    entry.reserve(line.size() + 2);
    if (readable && EndsWithinLine(fd)) entry += '\n';
    entry += line;
    entry += '\n';
    const bool written = WriteAll(fd, entry);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

bool IsValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) { ++i; continue; }
        size_t len;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) { len = 2; min = 0x80; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; min = 0x800; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; min = 0x10000; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

namespace {
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The text without its byte-order mark, as UTF-8 when the mark says UTF-16.
std::string TextBody(const std::string& bytes) {
    std::string body;
    if (Utf16ToUtf8(bytes, body)) return body;
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

// Calls take(begin, length) for each line: LF, CR LF and CR end a line; a last line without
// its end counts when it is not empty.
template <class Take>
void ForEachLine(const std::string& body, Take take) {
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\n' && body[i] != '\r') continue;
        take(body.data() + start, i - start);
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < body.size()) take(body.data() + start, body.size() - start);
}

wxString Decode(const char* data, size_t size, bool utf8) {
    return utf8 ? wxString::FromUTF8(data, size) : wxString(data, wxConvISO8859_1, size);
}
}  // namespace

bool Utf16ToUtf8(const std::string& bytes, std::string& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 2 || !HasUtf16Mark(b)) return false;
    const bool little = b[0] == 0xFF;
    auto unit = [&](size_t i) -> uint32_t {
        return little ? uint32_t(b[i] | b[i + 1] << 8) : uint32_t(b[i] << 8 | b[i + 1]);
    };
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        const uint32_t next = i + 3 < bytes.size() ? unit(i + 2) : 0;
        if (high && next >= 0xDC00 && next <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a surrogate without its partner
        }
        AppendUtf8(text, cp);
    }
    out.swap(text);
    return true;
}

std::vector<wxString> DecodeLines(const std::string& bytes) {
    const std::string body = TextBody(bytes);
    const bool utf8 = IsValidUtf8(body);
    std::vector<wxString> lines;
    ForEachLine(body, [&](const char* data, size_t size) {
        lines.push_back(Decode(data, size, utf8));
    });
    return lines;
}

std::vector<wxString> DecodeLogLines(const std::string& bytes) {
    const std::string body = TextBody(bytes);
    std::vector<wxString> lines;
    ForEachLine(body, [&](const char* data, size_t size) {
        if (std::memchr(data, '\0', size)) return;
        lines.push_back(Decode(data, size, IsValidUtf8(std::string(data, size))));
    });
    return lines;
}

std::string EncodeLines(const std::vector<wxString>& lines) {
    std::string out;
    for (const wxString& line : lines) {
        const wxScopedCharBuffer utf8 = line.utf8_str();
        out.append(utf8.data(), utf8.length());
        out.push_back('\n');
    }
    return out;
}
