// Whole-file reading, the safe rewrite through a temporary file and a rename, appending a line,
// and decoding text files.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include <wx/string.h>

// Reads the whole file; false when it is missing or unreadable.
bool ReadWholeFile(const wxString& path, std::string& bytes);

// How a rewrite waits for the disk.
enum class Flush {
    Durable,  // flushed before the rename: the user's settings survive a power cut
    Atomic    // rename only: the logs, rewritten inside the 2 s cycle, must not wait on an SD card
};

// Holds the program's own lock of one file: the control thread, the window and the network thread
// all write the logs, and a look at a file's end must belong to the write that follows it.
std::unique_lock<std::mutex> LockFile(const wxString& path);

// Writes all bytes, again after a short write or a signal; 0, or the errno of the failure.
int WriteAll(int fd, const std::string& bytes);

// WriteAll for an entry at the end of a file opened for appending: a write that fails part-way
// (a full card) takes its part back, so no torn line is left. 0, or the errno of the failure.
int AppendWhole(int fd, const std::string& bytes);

// Replaces the file with the given bytes: written to a temporary file next to it and renamed
// over the old one, so a reader sees either the old or the new content and an interrupted write
// never loses the old one. The new file keeps the old one's permissions, and its owner where
// the process may set it. A durable rewrite also syncs the folder after the rename, so that a
// power cut right after a save keeps the new file. False (and the old file untouched) on
// failure. Either way the result goes to WriteStatus.
bool RewriteWholeFile(const wxString& path, const std::string& bytes,
                      Flush flush = Flush::Durable);

// Appends one line (given without its line feed) to the end of the file in a single write,
// creating the file if needed. The bytes before it are never touched: a crash can at worst leave
// this line torn, and a last line without its line end (such a torn one) gets a line feed first,
// so the new line always starts a line of its own. A file saved as UTF-16 is first rewritten as
// UTF-8, the encoding of every line the program writes. No flush: the logs are written inside
// the 2 s cycle and must neither wait on nor wear out an SD card. An entry that does not fit
// is taken back whole; the result goes to WriteStatus. Safe from several threads.
bool AppendLine(const wxString& path, const std::string& line);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& bytes);

// The text of bytes that start with a UTF-16 byte-order mark (little or big endian), as UTF-8
// without the mark; false (out untouched) when there is no such mark. An unpaired surrogate
// becomes U+FFFD and an odd last byte is dropped, so any bytes decode.
bool Utf16ToUtf8(const std::string& bytes, std::string& out);

// Splits text into lines: a byte-order mark selects the encoding (UTF-8 or UTF-16) and is
// skipped; accepts LF, CR LF and CR. Without a mark, bytes that are not UTF-8 are decoded as
// Latin-1 so that a file saved by another editor still loads.
std::vector<wxString> DecodeLines(const std::string& bytes);

// Splits a log into lines like DecodeLines, but decides the encoding line by line, so one line
// torn in the middle of a letter does not change how the others read, and skips lines holding
// NUL bytes (what a power cut can leave at the end of a file): such a line is no text.
std::vector<wxString> DecodeLogLines(const std::string& bytes);

// Joins lines as UTF-8 without byte-order mark, each followed by a line feed.
std::string EncodeLines(const std::vector<wxString>& lines);
