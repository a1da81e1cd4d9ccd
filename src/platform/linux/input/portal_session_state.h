// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <string>

namespace lumeto::linux_platform {

// What the desktop portal's remote desktop session is doing, shared between the thread that
// talks to the portal and the threads that ask for the session or post through it.
struct PortalSessionState {
    enum class Phase { idle, starting, started };

    std::mutex mutex;
    std::condition_variable changed;  // notified whenever `phase` changes
    Phase phase = Phase::idle;
    QString session;      // the session's handle while started
    std::string token;    // the restore token kept for the next start
    std::string failure;  // why the last start failed; empty after one that worked
};

}  // namespace lumeto::linux_platform
