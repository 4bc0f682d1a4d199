// Whole-file reading and the safe rewrite through a temporary file and a rename.
#pragma once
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

// Replaces the file with the given bytes: written to a temporary file next to it and renamed
// over the old one, so a reader sees either the old or the new content and an interrupted write
// never loses the old one. False (and the old file untouched) on failure.
bool RewriteWholeFile(const wxString& path, const std::string& bytes,
                      Flush flush = Flush::Durable);

// Rewrites the file whole with one more line at its end, through a temporary file and a rename
// like RewriteWholeFile (without waiting for the disk). The old bytes are copied verbatim inside
// the kernel, so CR LF lines and bytes that are not UTF-8 stay as they were; only a leading
// byte-order mark is dropped, and a last line without its line end gets a line feed. A file
// that exists but cannot be read is left alone and false returned.
bool AppendLineWhole(const wxString& path, const std::string& line);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& bytes);

// Splits text into lines: skips a UTF-8 byte-order mark, accepts LF, CR LF and CR. Bytes that
// are not UTF-8 are decoded as Latin-1 so that a file saved by another editor still loads.
std::vector<wxString> DecodeLines(const std::string& bytes);

// Joins lines as UTF-8 without byte-order mark, each followed by a line feed.
std::string EncodeLines(const std::vector<wxString>& lines);
