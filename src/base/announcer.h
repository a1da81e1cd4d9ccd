// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "base/export.h"

namespace lumeto {

class Announcer;

// Keeps a subscription alive; destroying or resetting it unsubscribes.
class LUMETO_EXPORT Subscription {
  public:
    Subscription() = default;
    Subscription(std::weak_ptr<std::map<std::uint64_t, std::function<void()>>> table,
                 std::uint64_t id);
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();

    void reset();

  private:
    std::weak_ptr<std::map<std::uint64_t, std::function<void()>>> table_;
    std::uint64_t id_ = 0;
};

// Will-change announcements: an observable object announces before every write of an
// observable property (even when the value is equal); subscribers re-read the object.
// Main thread only.
class LUMETO_EXPORT Announcer {
  public:
    Announcer();
    [[nodiscard]] Subscription subscribe(std::function<void()> onWillChange);
    void announce() const;

  private:
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> subscribers_;
    std::uint64_t nextId_ = 1;
};

// A property that announces every write through its owner's announcer, then stores.
template <typename T>
class Published {
  public:
    Published(const Announcer& announcer, T initial)
        : announcer_(announcer), value_(std::move(initial)) {}

    const T& get() const { return value_; }
    operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)

    Published& operator=(T value) {
        announcer_.announce();
        value_ = std::move(value);
        return *this;
    }

  private:
    const Announcer& announcer_;
    T value_;
};

}  // namespace lumeto
