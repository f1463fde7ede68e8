/*
 * Takes an exclusive flock on a file inside the data folder and ties it to one descriptor owned by
 * a movable object. Acquire opens the file, locks it and only then writes the process id. Moving
 * hands the descriptor on, so one object at a time is responsible for closing it.
 */
#include "platform/storage/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace Platform {

std::optional<InstanceLock> InstanceLock::Acquire(const std::string& dataDir, std::string* error) {
    const std::string path = dataDir + "/" + FileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error) *error = "cannot create the lock file '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // LOCK_NB turns a held lock into an immediate EWOULDBLOCK; only an interrupted call is
    // repeated.
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (error) {
            if (err == EWOULDBLOCK)
                *error = "another copy of Tivolanti is already running with the data folder '" + dataDir +
                         "'; close it first, or give this one another folder with --data-dir";
            else
                *error = "cannot lock '" + path + "': " + std::strerror(err);
        }
        return std::nullopt;
    }
    // The holder's process id, for a person looking at the folder.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Done under the lock, so a refused copy cannot erase the holder's id. Truncating first drops
    // leftover digits of a longer id.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return InstanceLock(fd, path);
}

// The -1 left behind tells the destructor of the moved-from object to close nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// Closing the descriptor releases the lock; the file stays (removing it could
// race with a copy that is just opening it).
InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace Platform
