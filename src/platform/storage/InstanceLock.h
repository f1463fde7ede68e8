#pragma once
#include <optional>
#include <string>

namespace Platform {

// One running copy of the program per data folder: an flock on a lock file in
// that folder, held for as long as this object lives. The kernel drops the
// lock when the process ends, however it ends, so a crash never leaves the
// folder locked.
class InstanceLock {
public:
    static constexpr const char* FileName = "tivolanti.lock";

    // None, with the reason in `error`, when another process holds the folder
    // (or the lock file cannot be made).
    static std::optional<InstanceLock> Acquire(const std::string& dataDir, std::string* error);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    const std::string& Path() const { return path_; }

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

}  // namespace Platform
