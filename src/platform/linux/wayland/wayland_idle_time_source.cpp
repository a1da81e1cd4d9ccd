// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/wayland_idle_time_source.h"

#include <wayland-client.h>

#include <QSocketNotifier>
#include <chrono>
#include <utility>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"
#include "platform/linux/wayland/wayland_connection.h"

namespace lumeto::linux_platform {

namespace {

// Turns a compositor's idled and resumed events into seconds since the last input. connect() opens
// the connection, requests a notification through one of two protocols and sets link_ to Up. After
// that dispatchEvents(), run by the socket notifier or by a reading, lets the callbacks update
// idle_, from which readIdleTime() computes its answer. A break found while dispatching sets link_
// to Lost; the next reading reports it and sets Down, and the one after connects again, unless
// isAvailable() did so first.
constexpr const char* lostText = "Lost the connection to the Wayland compositor";
constexpr const char* connectText = "Failed to connect to the Wayland compositor";
constexpr const char* unsupportedText =
    "Failed to find an idle notification on the Wayland compositor";

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// An empty `clock` falls back to the steady clock. No connection is made here; the first
// isAvailable() or readIdleTime() does that.
WaylandIdleTimeSource::WaylandIdleTimeSource(std::string socketName, Clock clock)
    : socketName_(std::move(socketName)),
      clock_(clock ? std::move(clock) : Clock(&steadySeconds)),
      idle_(notificationTimeoutMs / 1000.0) {}

WaylandIdleTimeSource::~WaylandIdleTimeSource() {
    // Deleted at once, not through deleteLater(), because its slot captures `this`; clearing the
    // pointer makes disconnect() skip it.
    delete notifier_;
    notifier_ = nullptr;
    disconnect();
}

bool WaylandIdleTimeSource::isAvailable() {
    // Lost also leads to connect(), which leaves the link Up or Down, so the one-time failure in
    // readIdleTime() is then not reported.
    if (link_ != Link::Up) {
        connect();
    }
    return link_ == Link::Up;
}

std::string WaylandIdleTimeSource::protocolName() const {
    if (extNotification_ != nullptr) {
        return extProtocol;
    }
    if (kdeTimeout_ != nullptr) {
        return kdeProtocol;
    }
    return {};
}

IdleReading WaylandIdleTimeSource::readIdleTime() {
    // Events already waiting are handled first, so a pending "resumed" counts in this reading.
    dispatchEvents();
    if (link_ == Link::Lost) {
        // Say once that the compositor went away; the readings after this one reconnect.
        link_ = Link::Down;
        return IdleReading::failure(lostText);
    }
    if (link_ == Link::Down) {
        const std::string error = connect();
        if (!error.empty()) {
            return IdleReading::failure(error);
        }
    }
    // With the timeout of 1 s, an "idled" noted at 100.0 and a clock now at 104.5 give 5.5
    // seconds.
    return IdleReading::value(idle_.secondsSinceInput(clock_()));
}

void WaylandIdleTimeSource::dispatchEvents() {
    if (link_ != Link::Up) {
        return;
    }
    if (!connection_->dispatchPending() || connection_->hasFailed()) {
        // disconnect() sets link_ to Down, so Lost has to be assigned after it.
        disconnect();
        link_ = Link::Lost;
    }
}

std::string WaylandIdleTimeSource::connect() {
    disconnect();
    connection_ = std::make_unique<WaylandConnection>(socketName_);
    if (!connection_->isConnected() || connection_->hasFailed()) {
        disconnect();
        // After one successful connection a failure here reads as a lost compositor, before that
        // as a failed connect.
        return everConnected_ ? lostText : connectText;
    }
    wl_seat* seat = connection_->seat();
    if (seat != nullptr) {
        extNotifier_ = static_cast<ext_idle_notifier_v1*>(
            connection_->bind(ext_idle_notifier_v1_interface, 1));
        if (extNotifier_ != nullptr) {
            static const ext_idle_notification_v1_listener listener{
                .idled = &WaylandIdleTimeSource::extIdled,
                .resumed = &WaylandIdleTimeSource::extResumed,
            };
            extNotification_ = ext_idle_notifier_v1_get_idle_notification(
                extNotifier_, static_cast<std::uint32_t>(notificationTimeoutMs), seat);
            ext_idle_notification_v1_add_listener(extNotification_, &listener, this);
        } else {
            kdeIdle_ =
                static_cast<org_kde_kwin_idle*>(connection_->bind(org_kde_kwin_idle_interface, 1));
            if (kdeIdle_ != nullptr) {
                static const org_kde_kwin_idle_timeout_listener listener{
                    .idle = &WaylandIdleTimeSource::kdeIdle,
                    .resumed = &WaylandIdleTimeSource::kdeResumed,
                };
                kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(
                    kdeIdle_, seat, static_cast<std::uint32_t>(notificationTimeoutMs));
                org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &listener, this);
            }
        }
    }
    // Also reached without a seat, as neither protocol is asked for then.
    if (extNotification_ == nullptr && kdeTimeout_ == nullptr) {
        disconnect();
        return unsupportedText;
    }
    // A fresh notification knows nothing of the time before it: active until it idles.
    idle_.reset();
    // Sends the requests and waits for the compositor to handle them. An "idled" may already be
    // dispatched in here, so resetting idle_ after this call would discard it.
    if (!connection_->roundtrip()) {
        disconnect();
        return everConnected_ ? lostText : connectText;
    }
    link_ = Link::Up;
    everConnected_ = true;
    watchSocket();
    return {};
}

// Works from any stage of connect(), since each pointer is tested and cleared. The order matters:
// the notifier stops before its descriptor closes, and the proxies go before the connection that
// carries them. idle_ and everConnected_ keep their values.
void WaylandIdleTimeSource::disconnect() {
    if (notifier_ != nullptr) {
        // This may run inside the notifier's own signal.
        notifier_->setEnabled(false);
        // Destruction waits for the event loop, so a running signal can return first.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (extNotification_ != nullptr) {
        ext_idle_notification_v1_destroy(extNotification_);
        extNotification_ = nullptr;
    }
    if (extNotifier_ != nullptr) {
        ext_idle_notifier_v1_destroy(extNotifier_);
        extNotifier_ = nullptr;
    }
    if (kdeTimeout_ != nullptr) {
        org_kde_kwin_idle_timeout_release(kdeTimeout_);
        kdeTimeout_ = nullptr;
    }
    if (kdeIdle_ != nullptr) {
        org_kde_kwin_idle_destroy(kdeIdle_);
        kdeIdle_ = nullptr;
    }
    connection_.reset();
    link_ = Link::Down;
}

void WaylandIdleTimeSource::watchSocket() {
    notifier_ = new QSocketNotifier(connection_->fd(), QSocketNotifier::Read);
    // The notifier is its own context object, so the lambda is disconnected when it is destroyed.
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                     [this] { dispatchEvents(); });
}

void WaylandIdleTimeSource::onIdled() {
    // Dated by when the event is dispatched; idle_ adds the timeout that had already passed.
    idle_.idled(clock_());
}

void WaylandIdleTimeSource::onResumed() {
    idle_.resumed();
}

// `data` is the `this` passed to add_listener in connect(). Both protocols end in the same two
// handlers, so idle_ does not depend on which one is in use.
void WaylandIdleTimeSource::extIdled(void* data, ext_idle_notification_v1* /*notification*/) {
    static_cast<WaylandIdleTimeSource*>(data)->onIdled();
}

void WaylandIdleTimeSource::extResumed(void* data, ext_idle_notification_v1* /*notification*/) {
    static_cast<WaylandIdleTimeSource*>(data)->onResumed();
}

void WaylandIdleTimeSource::kdeIdle(void* data, org_kde_kwin_idle_timeout* /*timeout*/) {
    static_cast<WaylandIdleTimeSource*>(data)->onIdled();
}

void WaylandIdleTimeSource::kdeResumed(void* data, org_kde_kwin_idle_timeout* /*timeout*/) {
    static_cast<WaylandIdleTimeSource*>(data)->onResumed();
}

}  // namespace lumeto::linux_platform
