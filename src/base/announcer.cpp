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

Subscription::~Subscription() { reset(); }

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
    // Copy first: a subscriber may unsubscribe (or subscribe another) while being told.
    std::vector<std::function<void()>> targets;
    targets.reserve(subscribers_->size());
    for (const auto& [id, callback] : *subscribers_) {
        targets.push_back(callback);
    }
    for (const auto& callback : targets) {
        callback();
    }
}

}  // namespace lumeto
