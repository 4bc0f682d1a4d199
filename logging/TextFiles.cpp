// Whole-file reading, the safe rewrite through a temporary file and a rename, appending a line,
// and decoding text files.
#include "TextFiles.h"
#include "WriteStatus.h"
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Native(const wxString& path) { return std::string(path.fn_str()); }
}  // namespace

std::unique_lock<std::mutex> LockFile(const wxString& path) {
    static std::mutex registry;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;  // never shrinks: a few files
    std::mutex* lock;
    {
        const std::lock_guard<std::mutex> guard(registry);
        std::unique_ptr<std::mutex>& slot = locks[Native(path)];
        if (!slot) slot = std::make_unique<std::mutex>();
        lock = slot.get();
    }
    return std::unique_lock<std::mutex>(*lock);
}

int WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;  // a regular file that takes nothing: no room left at all
        done += static_cast<size_t>(n);
    }
    return 0;
}

int AppendWhole(int fd, const std::string& bytes) {
    struct stat before {};
    const bool known = ::fstat(fd, &before) == 0;
    const int error = WriteAll(fd, bytes);
    // The part of the entry that got onto the card goes again: a full card leaves no torn line
    // behind, and once there is room the next entry starts where the last whole one ended. The
    // program is alone in its folder and holds the file's lock, so nobody appended meanwhile.
    if (error != 0 && known && S_ISREG(before.st_mode) &&
        ::ftruncate(fd, before.st_size) != 0) {
        // Not even that: the next entry begins on a line of its own all the same.
    }
    return error;
}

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

namespace {
// The folder that holds path, for the sync after a rename.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs the folder so that the rename itself is on the card: without it a power cut right after
// a save may bring back the old file. A file system that cannot sync a folder says EINVAL.
int SyncFolder(const std::string& path) {
    const int fd = ::open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

int Rewrite(const std::string& target, const std::string& bytes, Flush flush) {
    const std::string temp = target + ".tmp";
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // A temporary file left by a crash goes first, so that the new one is created afresh with the
    // mode below. A file that replaces another is created private and gets the old one's mode
    // only then: a private file is never readable by others, not even for a moment.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          replacing ? 0600 : 0644);
    if (fd < 0) return errno;
    if (replacing) KeepOwnerAndMode(fd, old);
    // fsync before the rename: after a power cut the name points at complete data. Without it
    // the rename still replaces the file in one step (and ext4 flushes a file renamed over an
    // existing one before the rename is committed).
    int error = WriteAll(fd, bytes);
    if (error == 0 && flush == Flush::Durable && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    return flush == Flush::Durable ? SyncFolder(target) : 0;
}
}  // namespace

bool RewriteWholeFile(const wxString& path, const std::string& bytes, Flush flush) {
    const auto lock = LockFile(path);
    return WriteStatus::Report(path, Rewrite(Native(path), bytes, flush));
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

namespace {
int Append(const wxString& path, const std::string& line) {
    const std::string target = Native(path);
    bool readable = false;
    int fd = OpenForAppend(target, readable);
    if (fd >= 0 && readable && StartsWithUtf16Mark(fd)) {
        ::close(fd);
        std::string bytes, text;
        if (!ReadWholeFile(path, bytes)) return errno ? errno : EIO;
        const int error = Utf16ToUtf8(bytes, text) ? Rewrite(target, text, Flush::Durable) : 0;
        if (error != 0) return error;
        fd = OpenForAppend(target, readable);
    }
    if (fd < 0) return errno;
    // One write of the whole entry: with O_APPEND it lands at the end whatever else happened to
    // the file, and the lines before it are never written again.
    std::string entry;
    entry.reserve(line.size() + 2);
    if (readable && EndsWithinLine(fd)) entry += '\n';
    entry += line;
    entry += '\n';
    int error = AppendWhole(fd, entry);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}
}  // namespace

bool AppendLine(const wxString& path, const std::string& line) {
    // Threads of the program share the logs: the look at the last byte and the write that
    // follows belong together.
    const auto lock = LockFile(path);
    return WriteStatus::Report(path, Append(path, line));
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
