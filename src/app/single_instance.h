// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "base/export.h"

namespace lumeto {

// One Lumeto per user: an exclusive lock on a file in the user's runtime folder, held for the
// life of the process and released by the system when it ends, however it ends.
class LUMETO_EXPORT SingleInstance {
  public:
    // Takes the lock, or explains in `error` why not (another instance, with its process id).
    // `heldByAnother`, when given, tells whether another instance holds it (rather than the
    // lock file failing).
    static std::optional<SingleInstance> acquire(std::string& error, bool* heldByAnother = nullptr);
    // $XDG_RUNTIME_DIR/org.lumeto.Lumeto.lock, or a per-user file in /tmp without it.
    static std::string lockPath();

    SingleInstance(SingleInstance&& other) noexcept;
    SingleInstance& operator=(SingleInstance&&) = delete;
    SingleInstance(const SingleInstance&) = delete;
    ~SingleInstance();

  private:
    explicit SingleInstance(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace lumeto
