// SPDX-License-Identifier: MIT
#include "app/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace lumeto {

namespace {

// Turns termination signals into callbacks on the Qt event loop through a pipe. The handler writes
// the signal number as one byte, and the notifier reads it back and calls onSignal_ outside the
// handler, where ordinary code may run. The pipe is global because the handler receives nothing
// but the number, so only one object may exist at a time.
int pipeFds[2] = {-1, -1};

void forwardSignal(int number) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot create the signal pipe");
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        // The read end is non-blocking, so the loop drains the waiting bytes and then stops.
        while (read(pipeFds[0], &byte, 1) == 1) {
            onSignal_(byte);
        }
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
    // A closed standard output must not kill the process mid-shutdown.
    signal(SIGPIPE, SIG_IGN);
}

TerminationSignals::~TerminationSignals() {
    // Handlers go first, so that none writes to a closed descriptor.
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        signal(number, SIG_DFL);
    }
    notifier_.reset();
    close(pipeFds[0]);
    close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace lumeto
