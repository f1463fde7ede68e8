#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Tivolanti::Drawings {

// A scratch file without a name for undo snapshot blocks that do not fit in
// the undo history's memory budget. It disappears with the last reference
// (and with the process): nothing is left on disk after a crash.
class SnapshotSpillFile {
public:
    // In `directory`; none when no file can be made there.
    static std::shared_ptr<SnapshotSpillFile> Create(const std::string& directory);
    ~SnapshotSpillFile();
    SnapshotSpillFile(const SnapshotSpillFile&) = delete;
    SnapshotSpillFile& operator=(const SnapshotSpillFile&) = delete;

    // Where the bytes went; none when they could not be written.
    std::optional<int64_t> Append(std::span<const uint8_t> bytes);
    bool Read(int64_t offset, std::span<uint8_t> out) const;
    int64_t Size() const { return end_; }

private:
    explicit SnapshotSpillFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    int64_t end_ = 0;
};

}  // namespace Tivolanti::Drawings
