/*
 * Reads, writes, lists and deletes files through POSIX calls and std::filesystem. Reads are capped
 * by the caller's byte limit, even if the file grows meanwhile. Writes go to a temporary file
 * beside the target, which is flushed and then renamed over it, so a reader opening the path finds
 * the old content or the new, not a mixture. File-system errors come back through the return
 * value; the text variants pass through the byte variants and share their rules.
 */
#include "platform/storage/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::string ErrnoText(int err) { return std::strerror(err); }

// Closes the descriptor on every return path. Release hands it over and leaves -1 behind, so the
// destructor then does nothing.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Release() { return std::exchange(fd, -1); }
};

// One write may take fewer bytes than asked: if 60 of 100 are taken, the loop goes on with the
// remaining 40. On false, errno still holds the cause for the caller.
bool WriteFully(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal arrived before anything was written; that is no failure, so try again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncDirectory(const std::string& dir) {
    // Best effort: if the directory cannot be opened or flushed, the caller is not told.
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) ::fsync(d.fd);
}

std::string TempPathFor(const fs::path& target) {
    // The process id separates processes and the counter separates calls within one, threads
    // included. With id 42 and counter 0, "save.json" becomes ".save.json.tmp-42-0".
    static std::atomic<unsigned> counter{0};
    std::string name = target.filename().string();
    if (name.size() > 180) name.resize(180);  // keep the temporary name under NAME_MAX
    const std::string tmp =
        "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    // Same directory as the target, because rename cannot cross file systems.
    return (target.parent_path() / tmp).string();
}

}  // namespace

std::optional<std::vector<uint8_t>> File::ReadAllBytes(const std::string& path, size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (f.fd < 0) {
        LogWarning("File: cannot open " + Quote(path) + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor rather than the path, so the answer concerns the very file that is
    // read below.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        LogWarning("File: " + Quote(path) + " is not a regular file");
        return std::nullopt;
    }
    // The sign is tested first, since a negative size would turn into a huge number in the cast.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
        LogWarning("File: " + Quote(path) + " holds " + std::to_string(st.st_size) + " bytes, more than the " +
                   std::to_string(maxBytes) + " allowed for it");
        return std::nullopt;
    }
    // Regular files never block; reads behave as usual with the flag cleared.
    ::fcntl(f.fd, F_SETFL, ::fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> bytes;
    // One byte more than the cap tells a file that grew past it while being read.
    const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    // The spare byte lets the end be noticed without growing the buffer: a 10-byte file gets 11
    // bytes, the first read typically returns 10 and the next 0.
    bytes.resize(std::min<size_t>(size_t(st.st_size) + 1, limit));
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() >= limit) break;
            // Doubles, but to at least 4096, so a file that reports size 0 does not grow from one
            // byte in tiny steps. The limit still caps it.
            bytes.resize(std::min<size_t>(std::max<size_t>(bytes.size() * 2, 4096), limit));
        }
        const ssize_t n = ::read(f.fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            LogWarning("File: cannot read " + Quote(path) + ": " + ErrnoText(errno));
            return std::nullopt;
        }
        if (n == 0) break;
        used += size_t(n);
    }
    if (used > maxBytes) {
        LogWarning("File: " + Quote(path) + " grew past the " + std::to_string(maxBytes) + " bytes allowed for it");
        return std::nullopt;
    }
    // Cuts off the unused tail, which also covers a file that shrank after its size was taken.
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> File::ReadAllText(const std::string& path, size_t maxBytes) {
    auto bytes = ReadAllBytes(path, maxBytes);
    if (!bytes) return std::nullopt;
    // The bytes are taken as they are: no encoding check, no newline conversion, and embedded zero
    // bytes stay.
    return std::string(bytes->begin(), bytes->end());
}

// The order matters: write, flush, close, rename, then flush the directory. Up to the rename the
// old file is untouched, and each failure on the way removes the temporary file and returns false.
bool File::WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes) {
    if (path.empty()) {
        LogError("File: cannot write to an empty path");
        return false;
    }
    const fs::path target(path);
    fs::path parent = target.parent_path();
    // A bare name such as "a.txt" has no parent part, yet the directory flush needs something to
    // open.
    if (parent.empty()) parent = ".";
    std::error_code ec;
    if (fs::is_directory(target, ec)) {
        LogError("File: cannot write " + Quote(path) + ": it is a directory");
        return false;
    }
    const std::string tmp = TempPathFor(fs::path(parent) / target.filename());
    // O_EXCL makes the open fail if the name is already taken, rather than writing into another
    // file.
    Fd f(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (f.fd < 0) {
        LogError("File: cannot write " + Quote(path) + ": " + ErrnoText(errno));
        return false;
    }
    // Flushed before the rename; otherwise a crash could leave the new name pointing at data that
    // had not reached the disk.
    if (!WriteFully(f.fd, bytes.data(), bytes.size()) || ::fsync(f.fd) != 0) {
        // Saved at once, because unlink may overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        LogError("File: cannot write " + Quote(path) + ": " + ErrnoText(err));
        return false;
    }
    // Closed by hand because close can still report a write error. Releasing first keeps the
    // destructor from closing the same number again, which another thread may have been given by
    // then.
    if (::close(f.Release()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        LogError("File: cannot write " + Quote(path) + ": " + ErrnoText(err));
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        LogError("File: cannot replace " + Quote(path) + ": " + ErrnoText(err));
        return false;
    }
    SyncDirectory(parent.string());
    return true;
}

bool File::WriteAllText(const std::string& path, std::string_view text) {
    return WriteAllBytes(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// True for regular files, also through a symbolic link; a directory or a failed query gives false.
bool File::Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool File::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// False means either that nothing was there or that removal failed; only the second is logged.
bool File::Delete(const std::string& path) {
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    if (ec) {
        LogError("File: cannot delete " + Quote(path) + ": " + ec.message());
        return false;
    }
    return removed;
}

bool File::DeleteDirectory(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to a directory is left alone along with its
    // target. A path where nothing exists counts as success; a file or link gives false.
    if (!fs::is_directory(fs::symlink_status(path, ec))) return !fs::exists(fs::symlink_status(path, ec));
    fs::remove_all(path, ec);
    if (ec) {
        LogError("File: cannot delete directory " + Quote(path) + ": " + ec.message());
        return false;
    }
    return true;
}

bool File::CreateDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // Separate from ec, which must keep the creation error for the log. Success is judged by the
    // directory being there, so one that already existed or was just made by another process
    // counts.
    std::error_code statError;
    if (fs::is_directory(path, statError)) return true;
    LogError("File: cannot create directory " + Quote(path) + ": " + (ec ? ec.message() : "a file is in the way"));
    return false;
}

bool File::MatchesWildcard(std::string_view name, std::string_view wildcard) {
    size_t n = 0, w = 0;
    size_t starW = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (w < wildcard.size() && (wildcard[w] == '?' || wildcard[w] == name[n])) {
            ++n, ++w;
        } else if (w < wildcard.size() && wildcard[w] == '*') {
            // Remembers the star and first lets it cover nothing.
            starW = w++;
            starN = n;
        } else if (starW != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes after
            // it. For "aab" and "*ab", the first try fails at the second 'a'; the star then covers
            // the first 'a' and "ab" fits.
            w = starW + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == '*') ++w;
    // The name is used up, so anything left in the pattern besides trailing stars means no match.
    return w == wildcard.size();
}

std::vector<std::string> File::List(const std::string& dir, std::string_view wildcard) {
    std::vector<std::string> found;
    // Matching looks at bare file names inside dir, so a pattern with a separator or a dot path is
    // refused with an empty list.
    if (wildcard.empty() || wildcard.find('/') != std::string_view::npos ||
        wildcard.find('\\') != std::string_view::npos || wildcard.find('\0') != std::string_view::npos ||
        wildcard == "." || wildcard == "..") {
        LogWarning("File: refusing the wildcard '" + std::string(wildcard) + "' for " + Quote(dir));
        return found;
    }
    std::error_code ec;
    // A missing directory gives an empty list without a log line.
    if (!fs::is_directory(dir, ec)) return found;
    std::vector<std::pair<std::string, std::string>> named;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped instead of ending
        // the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (MatchesWildcard(name, wildcard)) named.emplace_back(std::move(name), it->path().string());
    }
    // Entries found before the error are still returned.
    if (ec) LogWarning("File: cannot list " + Quote(dir) + ": " + ec.message());
    // Directory order is unspecified; sorting by name gives callers a repeatable one.
    std::sort(named.begin(), named.end());
    found.reserve(named.size());
    for (auto& entry : named) found.push_back(std::move(entry.second));
    return found;
}

std::optional<std::chrono::system_clock::time_point> File::LastWriteTime(const std::string& path) {
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) {
        LogWarning("File: no write time for " + Quote(path) + ": " + ec.message());
        return std::nullopt;
    }
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before its precision is adjusted.
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
}

}  // namespace Platform
