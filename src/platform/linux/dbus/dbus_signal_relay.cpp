// SPDX-License-Identifier: MIT
#include "platform/linux/dbus/dbus_signal_relay.h"

#include <utility>

namespace lumeto::linux_platform {

// Subscribes to one signal on construction and passes each delivered message to the handler until
// destruction, keeping the match because disconnecting takes the same values as connecting.
DbusSignalRelay::DbusSignalRelay(QDBusConnection connection, Match match, Handler handler)
    : connection_(std::move(connection)), match_(std::move(match)), handler_(std::move(handler)) {
    listening_ = connection_.connect(match_.service, match_.path, match_.interface, match_.name,
                                     this, SLOT(deliver(QDBusMessage)));
}

DbusSignalRelay::~DbusSignalRelay() {
    // A refused subscription left nothing to undo.
    if (listening_) {
        connection_.disconnect(match_.service, match_.path, match_.interface, match_.name, this,
                               SLOT(deliver(QDBusMessage)));
    }
}

void DbusSignalRelay::deliver(const QDBusMessage& message) {
    // An empty handler is allowed; the message is then dropped.
    if (handler_) {
        handler_(message);
    }
}

}  // namespace lumeto::linux_platform
