// Whole-file reading and the safe rewrite through a temporary file and a rename.
#include "TextFiles.h"
#include <cerrno>
#include <cstdio>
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

bool RewriteWholeFile(const wxString& path, const std::string& bytes, Flush flush) {
    const std::string target = Native(path);
    const std::string temp = target + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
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
// Copies from offset to the end of `from` into `to`: in the kernel where it can, through a
// buffer where it cannot (another file system, an old kernel).
bool CopyRest(int from, int to, off_t offset) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, std::string(buffer, size_t(n)))) return false;
        offset += n;
    }
}
}  // namespace

bool AppendLineWhole(const wxString& path, const std::string& line) {
    const std::string target = Native(path);
    const std::string temp = target + ".tmp";
    const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (old < 0 && errno != ENOENT) return false;
    off_t size = 0, start = 0;
    std::string tail = line + "\n";
    if (old >= 0) {
        struct stat info {};
        char head[3] = {}, last = '\n';
        if (::fstat(old, &info) != 0) size = -1;
        else size = info.st_size;
        if (size > 0 && (::pread(old, head, 3, 0) < 0 || ::pread(old, &last, 1, size - 1) != 1))
            size = -1;
        if (size < 0) {
            ::close(old);
            return false;
        }
        if (size >= 3 && std::string(head, 3) == "\xEF\xBB\xBF") start = 3;
        if (size > start && last != '\n' && last != '\r') tail.insert(0, "\n");
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok && old >= 0 && size > start) ok = CopyRest(old, fd, start);
    if (ok) ok = WriteAll(fd, tail);
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (old >= 0) ::close(old);
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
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

std::vector<wxString> DecodeLines(const std::string& bytes) {
    std::string body = bytes;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    const bool utf8 = IsValidUtf8(body);
    std::vector<wxString> lines;
    size_t start = 0;
    auto take = [&](size_t end) {
        const std::string raw = body.substr(start, end - start);
        lines.push_back(utf8 ? wxString::FromUTF8(raw.data(), raw.size())
                             : wxString(raw.data(), wxConvISO8859_1, raw.size()));
    };
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n' || body[i] == '\r') {
            take(i);
            if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < body.size()) take(body.size());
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
