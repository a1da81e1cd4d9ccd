// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "platform/input_poster.h"

namespace lumeto::linux_platform {

enum class SendOutcome {
    sent,
    // No session could be made (no compositor, or it lacks what the session needs).
    noSession,
    // The requests did not go out, on a fresh session too.
    failed,
};

// Sends through a client session of the compositor that may have gone away in between (the
// compositor restarted, or it ended the connection with a protocol error). `connect()` makes a
// new session or answers null; `send(session)` answers whether the requests went out. A
// session is made when there is none; when sending on an older session fails, it is replaced
// once and the send repeated. A session made by this call is never replaced by it, so a
// compositor that keeps refusing costs one attempt, not a loop. A session whose send failed is
// dropped, so the next call starts on a new one.
template <typename Session, typename Connect, typename Send>
SendOutcome sendReconnectingOnce(std::unique_ptr<Session>& session, Connect&& connect,
                                 Send&& send) {
    bool fresh = false;
    if (!session) {
        session = connect();
        fresh = true;
        if (!session) {
            return SendOutcome::noSession;
        }
    }
    if (send(*session)) {
        return SendOutcome::sent;
    }
    session.reset();
    if (fresh) {
        return SendOutcome::failed;
    }
    session = connect();
    if (!session) {
        return SendOutcome::noSession;
    }
    if (send(*session)) {
        return SendOutcome::sent;
    }
    session.reset();
    return SendOutcome::failed;
}

// What a poster step reports: success, why no session could be made, or `sendFailure`.
inline InputStatus inputStatusOf(SendOutcome outcome, const std::string& connectFailure,
                                 const std::string& sendFailure) {
    switch (outcome) {
        case SendOutcome::sent:
            return InputStatus::success();
        case SendOutcome::noSession:
            return InputStatus::failed(connectFailure);
        case SendOutcome::failed:
            break;
    }
    return InputStatus::failed(sendFailure);
}

}  // namespace lumeto::linux_platform
