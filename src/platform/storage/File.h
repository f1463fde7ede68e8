#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Whole-file access. Failures give one log line and false or none; nothing
// here throws.
class File {
public:
    // Reads a whole regular file of at most maxBytes. The file is opened
    // without blocking and checked with fstat before anything is read, so a
    // FIFO, a device or a directory is refused instead of hanging the program,
    // and a file larger than the cap (a sparse 20 GB file, say) is refused
    // instead of exhausting memory. Every caller picks the cap for its kind of
    // file; the usual ones are below.
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path, size_t maxBytes);
    static std::optional<std::string> ReadAllText(const std::string& path, size_t maxBytes);

    static constexpr size_t MaxPictureBytes = 64u << 20;  // a PNG or JPEG
    static constexpr size_t MaxSoundBytes = 32u << 20;    // a sound effect read whole
    static constexpr size_t MaxTextBytes = 16u << 20;     // JSON tables, scripts and other texts
    static constexpr size_t MaxDatabaseBytes = 256u << 20;

    // Replaces the file atomically: the bytes go to a temporary file beside it,
    // are flushed to disk, and the temporary is renamed over the target, so a
    // crash leaves either the old file or the new one. The parent directory
    // must exist.
    static bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes);
    static bool WriteAllText(const std::string& path, std::string_view text);

    static bool Exists(const std::string& path);  // a regular file (or a link to one)
    static bool DirectoryExists(const std::string& path);

    // Removes a file or an empty directory. True when it was removed; false
    // when nothing was there (no log line) or on failure (logged).
    static bool Delete(const std::string& path);
    // Removes a directory and everything in it; true when it is gone.
    static bool DeleteDirectory(const std::string& path);

    // Creates the directory and any missing parents; true when it exists afterwards.
    static bool CreateDirectory(const std::string& path);

    // Full paths of the regular files directly in `dir` whose names match
    // `wildcard` ('*' any run of characters, '?' one character), sorted by
    // name. A wildcard with a '/', a backslash, a NUL or a ".." part could
    // reach outside `dir` and gives an empty list.
    static std::vector<std::string> List(const std::string& dir, std::string_view wildcard = "*");

    static std::optional<std::chrono::system_clock::time_point> LastWriteTime(const std::string& path);

    // The matcher behind List, for names only.
    static bool MatchesWildcard(std::string_view name, std::string_view wildcard);
};

}  // namespace Platform
