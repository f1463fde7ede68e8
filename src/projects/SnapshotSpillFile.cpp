/*
 * Append-only storage behind a file descriptor whose file has no lasting name, so its disk space
 * is released once the descriptor is closed. Append returns the offset at which a block starts;
 * the caller must keep that and the length, since the file records neither. Both directions loop,
 * because one call may transfer fewer bytes than asked.
 */
#include "projects/SnapshotSpillFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Tivolanti::Drawings {

std::shared_ptr<SnapshotSpillFile> SnapshotSpillFile::Create(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without unnamed files: a named one, unlinked at once.
        std::string pattern = directory + "/.undo-spill-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0) return nullptr;
        ::unlink(name.data());
    }
    return std::shared_ptr<SnapshotSpillFile>(new SnapshotSpillFile(fd));
}

SnapshotSpillFile::~SnapshotSpillFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<int64_t> SnapshotSpillFile::Append(std::span<const uint8_t> bytes) {
    const int64_t at = end_;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(at + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += size_t(n);
    }
    // Moved only after the whole block is written, so the next append overwrites what a failed one
    // left behind.
    end_ += int64_t(bytes.size());
    return at;
}

bool SnapshotSpillFile::Read(int64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        // 0 means the file ended early; out may be partly filled by then.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace Tivolanti::Drawings
