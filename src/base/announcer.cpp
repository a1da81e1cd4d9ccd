// SPDX-License-Identifier: MIT
#include "base/announcer.h"

#include <vector>

namespace lumeto {

Subscription::Subscription(std::weak_ptr<std::map<std::uint64_t, std::function<void()>>> table,
                           std::uint64_t id)
    : table_(std::move(table)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : table_(std::move(other.table_)), id_(other.id_) {
    other.id_ = 0;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        table_ = std::move(other.table_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

Subscription::~Subscription() {
    reset();
}

void Subscription::reset() {
    if (auto table = table_.lock()) {
        table->erase(id_);
    }
    table_.reset();
    id_ = 0;
}

Announcer::Announcer()
    : subscribers_(std::make_shared<std::map<std::uint64_t, std::function<void()>>>()) {}

Subscription Announcer::subscribe(std::function<void()> onWillChange) {
    const std::uint64_t id = nextId_++;
    (*subscribers_)[id] = std::move(onWillChange);
    return Subscription(subscribers_, id);
}

void Announcer::announce() const {
    // Keep the table alive for the whole round, whatever the subscribers do meanwhile.
    const auto table = subscribers_;
    // Take the ids first: a subscriber may unsubscribe itself or others, or subscribe more,
    // while being told. Those subscribed meanwhile are told from the next round on; those
    // unsubscribed meanwhile are not told any more.
    std::vector<std::uint64_t> ids;
    ids.reserve(table->size());
    for (const auto& entry : *table) {
        ids.push_back(entry.first);
    }
    for (const std::uint64_t id : ids) {
        const auto found = table->find(id);
        if (found == table->end()) {
            continue;
        }
        // Call a copy: unsubscribing from inside the callback destroys the stored one.
        const std::function<void()> callback = found->second;
        callback();
    }
}

}  // namespace lumeto
