// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/power_assertions.h"

namespace lumeto::linux_platform {

// The codes the inhibitors return where the port expects a power-manager return code.
// The service refused the request or could not be reached (also: no answer within the timeout).
inline constexpr std::int32_t assertionServiceFailed = -1;
// release() was given an id that is not held.
inline constexpr std::int32_t assertionNotHeld = -2;

// Hands an answer to the caller's function, if it gave one.
inline void answerCreated(const PowerAssertions::Created& done, AssertionResult result) {
    if (done) {
        done(result);
    }
}
inline void answerReleased(const PowerAssertions::Released& done, std::int32_t code) {
    if (done) {
        done(code);
    }
}

// Hands out the small non-zero ids that PowerAssertions callers hold, each standing for
// whatever the service gave back (a cookie, which may be 0, or a file descriptor).
template <typename Handle>
class AssertionIds {
  public:
    // A fresh id for `handle`; never 0 and never one still held.
    std::uint32_t add(Handle handle) {
        do {
            ++last_;
        } while (last_ == 0 || held_.contains(last_));
        held_.emplace(last_, std::move(handle));
        return last_;
    }

    // Forgets `id` and gives back its handle; empty for an id not held.
    std::optional<Handle> take(std::uint32_t id) {
        const auto found = held_.find(id);
        if (found == held_.end()) {
            return std::nullopt;
        }
        Handle handle = std::move(found->second);
        held_.erase(found);
        return handle;
    }

    // The handle of `id`, or null for an id not held.
    Handle* find(std::uint32_t id) {
        const auto found = held_.find(id);
        return found == held_.end() ? nullptr : &found->second;
    }
    const Handle* find(std::uint32_t id) const {
        const auto found = held_.find(id);
        return found == held_.end() ? nullptr : &found->second;
    }

    // Every id held, with its handle.
    std::map<std::uint32_t, Handle>& all() { return held_; }

    // Forgets every id and gives back their handles.
    std::map<std::uint32_t, Handle> takeAll() { return std::exchange(held_, {}); }

    std::size_t size() const { return held_.size(); }

  private:
    std::uint32_t last_ = 0;
    std::map<std::uint32_t, Handle> held_;
};

}  // namespace lumeto::linux_platform
