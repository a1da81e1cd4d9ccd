// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include "base/export.h"

class QSocketNotifier;

namespace lumeto {

// Turns SIGINT, SIGTERM and SIGHUP into a call on the Qt main thread (through a self-pipe, the
// only safe way out of a signal handler). One instance per process.
class LUMETO_EXPORT TerminationSignals {
  public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumeto
