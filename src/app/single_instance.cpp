// SPDX-License-Identifier: MIT
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lumeto {

// Keeps one process per user by holding an flock on a small file whose path depends on the user.
// The descriptor inside the object is the lock: acquire opens and locks it, moving passes it on,
// and the destructor closes it. The file stays behind, so its presence alone means nothing; the
// process id in it serves the error message.
std::string SingleInstance::lockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/org.lumeto.Lumeto.lock";
    }
    return "/tmp/org.lumeto.Lumeto-" + std::to_string(getuid()) + ".lock";
}

std::optional<SingleInstance> SingleInstance::acquire(std::string& error, bool* heldByAnother) {
    if (heldByAnother != nullptr) {
        *heldByAnother = false;
    }
    const std::string path = lockPath();
    // O_NOFOLLOW: in a shared /tmp, someone else's symlink must not redirect the lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because pread and close may overwrite errno.
        const int reason = errno;
        char pid[32] = {};
        // The owner may not have written its id yet; the message then leaves it out.
        const ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
        close(fd);
        if (reason == EWOULDBLOCK) {
            if (heldByAnother != nullptr) {
                *heldByAnother = true;
            }
            error = "Lumeto is already running for this user";
            if (n > 0) {
                error += " (process " + std::string(pid, static_cast<std::size_t>(n)) + ")";
            }
            error += "; stop it first, or leave it running";
        } else {
            error = "cannot lock " + path + ": " + std::strerror(reason);
        }
        return std::nullopt;
    }
    const std::string self = std::to_string(getpid());
    // Emptied first: writing "678" over "12345" would leave "67845". A failure here is ignored,
    // since the lock itself is already held.
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(fd, self.data(), self.size(), 0);
    }
    return SingleInstance(fd);
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept : fd_(other.fd_) {
    // Otherwise the moved-from object's destructor would close the descriptor and drop the lock.
    other.fd_ = -1;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

}  // namespace lumeto
