// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"
#include "support/temp_tree.h"

namespace lumeto::testing {

enum class CompositorKind { Mutter, Sway, Kwin };

// Printable name of a compositor kind ("mutter", "sway", "kwin").
const char* compositorName(CompositorKind kind);
// Names the compositor in test listings.
inline void PrintTo(CompositorKind kind, std::ostream* out) {
    *out << compositorName(kind);
}

// A real Wayland compositor running headless for one test: its own XDG_RUNTIME_DIR, its own
// private session bus, its own configuration and cache folders, optionally Xwayland.
//
//   mutter  mutter --headless --wayland [--no-x11] --virtual-monitor WxH, as us. Its D-Bus
//           services (org.gnome.Mutter.IdleMonitor, .RemoteDesktop, ...) live on sessionBus().
//           Its Xwayland asks for the cookie in xAuthority().
//   sway    sway on the wlroots headless backend. Sway refuses to run as root, so a root test
//           runs it as nobody; the runtime dir then belongs to nobody (root still reaches the
//           socket by its path) and root is let into its Xwayland with xhost.
//   kwin    kwin_wayland --virtual [--xwayland], run from a private copy of the binary: the
//           packaged one carries a file capability that a restricted sandbox refuses to exec.
//
// The constructor waits (bounded) until the socket exists and a client connects, and for mutter
// until its D-Bus services are up. isRunning() tells whether that worked; startError() says why
// not, with the end of the compositor's log. The destructor stops the compositor by its process
// id (and an Xwayland it left behind) and removes the folders.
class HeadlessCompositor {
  public:
    struct Options {
        bool xwayland = false;
        int width = 1280;  // mutter and kwin; sway keeps its headless default
        int height = 800;
        int startTimeoutMs = 30'000;
    };

    explicit HeadlessCompositor(CompositorKind kind) : HeadlessCompositor(kind, Options{}) {}
    HeadlessCompositor(CompositorKind kind, Options options);
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    // Why this compositor cannot be run here (a program or user is missing); empty when it can.
    // For GTEST_SKIP: a compositor that is available but fails to start is a failure.
    static std::string unavailableReason(CompositorKind kind);
    static std::string unavailableReason(CompositorKind kind, const Options& options);

    CompositorKind kind() const { return kind_; }
    bool isRunning();
    const std::string& startError() const { return startError_; }
    pid_t pid() const;

    // Absolute path of the Wayland socket (WaylandConnection and wl_display_connect accept it).
    const std::string& socketPath() const { return socketPath_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& logPath() const { return logPath_; }
    std::string logTail(std::size_t maxBytes = 4'000) const;

    const std::string& sessionBusAddress() const { return bus_->address(); }
    QDBusConnection sessionBus(const QString& name = QStringLiteral("compositor")) const {
        return bus_->connection(name);
    }

    // The Xwayland display (":N") and the X authority file it needs (empty when none), both
    // empty unless Options::xwayland was asked for.
    const std::string& xDisplay() const { return xDisplay_; }
    const std::string& xAuthority() const { return xAuthority_; }

    // Stops the compositor now (by pid), keeping the folders; used to show what a client does
    // when its compositor goes away.
    void stop();
    // Starts it again in the same folders, on the same bus and socket path, and waits as the
    // constructor does; false (see startError()) when it did not come back.
    bool restart();

  private:
    void start();
    void launch(long long deadlineMs);
    bool waitForSocket(long long deadlineMs);
    bool waitForXwayland(long long deadlineMs);
    bool waitForMutterServices(long long deadlineMs);
    void fail(const std::string& why);

    CompositorKind kind_;
    Options options_;
    bool asNobody_ = false;
    std::optional<TempTree> base_;  // the private folders, removed last
    std::string runtimeDir_;
    std::string logPath_;
    std::string socketPath_;
    std::string xDisplay_;
    std::string xAuthority_;
    std::string startError_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace lumeto::testing
