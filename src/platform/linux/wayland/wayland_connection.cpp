// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>

namespace lumeto::linux_platform {

// Opens a client connection, keeps a list of the globals the compositor announces, and lets
// callers bind them and exchange requests and events. The constructor does the setup: one
// roundtrip fills globals_ through onGlobal, and the seat is then bound from that list. When setup
// fails display_ stays null, and later calls answer false, -1 or null. The registry listener stays
// active, so roundtrip() and dispatchPending() may change globals_ later too.
WaylandConnection::WaylandConnection(const std::string& socketName) {
    display_ = wl_display_connect(socketName.empty() ? nullptr : socketName.c_str());
    if (display_ == nullptr) {
        return;
    }
    static const wl_registry_listener listener{
        .global = &WaylandConnection::onGlobal,
        .global_remove = &WaylandConnection::onGlobalRemove,
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // Globals arrive as events, so the list stays empty until this roundtrip dispatches them; the
    // listener has to be attached before it.
    if (wl_display_roundtrip(display_) < 0) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
        wl_display_disconnect(display_);
        display_ = nullptr;
        globals_.clear();
        return;
    }
    seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 1));
}

WaylandConnection::~WaylandConnection() {
    if (display_ == nullptr) {
        return;
    }
    // Proxies must go before the display they belong to is disconnected.
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool WaylandConnection::hasFailed() const {
    return display_ == nullptr || wl_display_get_error(display_) != 0;
}

int WaylandConnection::fd() const {
    return display_ == nullptr ? -1 : wl_display_get_fd(display_);
}

std::optional<WaylandGlobal> WaylandConnection::global(std::string_view interface) const {
    const auto found = std::find_if(globals_.begin(), globals_.end(), [&](const WaylandGlobal& g) {
        return g.interface == interface;
    });
    if (found == globals_.end()) {
        return std::nullopt;
    }
    return *found;
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t maxVersion) const {
    const auto announced = global(interface.name);
    if (!announced || registry_ == nullptr) {
        return nullptr;
    }
    // With a maxVersion of 4, an offer of 7 binds 4 and an offer of 2 binds 2; binding above the
    // offer is a protocol error.
    const std::uint32_t version = std::min(maxVersion, announced->version);
    return wl_registry_bind(registry_, announced->name, &interface, version);
}

bool WaylandConnection::roundtrip() {
    return display_ != nullptr && wl_display_roundtrip(display_) >= 0;
}

bool WaylandConnection::flush() {
    return display_ != nullptr && wl_display_flush(display_) >= 0;
}

bool WaylandConnection::dispatchPending() {
    if (display_ == nullptr) {
        return false;
    }
    // Preparing to read fails while events are still queued, so those are dispatched first. Once
    // it succeeds, the read must be either carried out or cancelled.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            return false;
        }
    }
    wl_display_flush(display_);
    pollfd readable{.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0};
    if (poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) {
            return false;
        }
    } else {
        wl_display_cancel_read(display_);
    }
    // Reading only queues the events; their listeners run here.
    return wl_display_dispatch_pending(display_) >= 0;
}

void WaylandConnection::onGlobal(void* data, wl_registry* /*registry*/, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globals_.push_back(
        WaylandGlobal{name, interface, version});
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry* /*registry*/, std::uint32_t name) {
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    // Matches on the registry name, since several globals can share one interface.
    std::erase_if(globals, [name](const WaylandGlobal& g) { return g.name == name; });
}

}  // namespace lumeto::linux_platform
