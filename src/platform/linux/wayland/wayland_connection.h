// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace lumeto::linux_platform {

// A global object the compositor announced: its name in the registry, interface and version.
struct WaylandGlobal {
    std::uint32_t name = 0;
    std::string interface;
    std::uint32_t version = 0;
};

// One client connection to the Wayland compositor, with the globals it announced when we
// connected and its first seat. Not thread-safe: each user keeps its own connection and calls
// it from one thread at a time.
class WaylandConnection {
  public:
    // Connects to the socket `socketName` (a name in $XDG_RUNTIME_DIR or a path), or to
    // $WAYLAND_DISPLAY when it is empty. isConnected() tells whether that worked.
    explicit WaylandConnection(const std::string& socketName = {});
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    bool isConnected() const { return display_ != nullptr; }
    // The connection broke (the compositor went away or sent a protocol error).
    bool hasFailed() const;
    wl_display* display() const { return display_; }
    // The file descriptor to watch for events; -1 when not connected.
    int fd() const;

    // The first global with this interface name, if the compositor announced one.
    std::optional<WaylandGlobal> global(std::string_view interface) const;
    // Binds that global at the lower of `maxVersion` and the version offered; null when it
    // is absent. The caller owns the proxy and destroys it before this connection.
    void* bind(const wl_interface& interface, std::uint32_t maxVersion) const;
    // The first seat the compositor announced, bound at connect time; null without one.
    wl_seat* seat() const { return seat_; }

    // Sends what is queued and waits until the compositor has handled it, dispatching the
    // events that arrive meanwhile. False when the connection is broken.
    bool roundtrip();
    // Sends what is queued without waiting. False when the connection is broken.
    bool flush();
    // Reads whatever events are waiting on the socket without blocking and dispatches them.
    // False when the connection is broken.
    bool dispatchPending();

  private:
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::vector<WaylandGlobal> globals_;
};

}  // namespace lumeto::linux_platform
