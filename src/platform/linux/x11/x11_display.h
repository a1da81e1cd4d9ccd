// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Xlib's connection type (Display), declared here so that this header does not bring in
// Xlib's macros (None, Bool, Status...), which clash with Qt and GoogleTest.
struct _XDisplay;

namespace lumeto::linux_platform {

// One connection to an X server, closed when the object goes. Each adapter opens its own.
//
// Xlib is made thread-safe before the first connection, and the process-wide Xlib error
// handlers are replaced once: a protocol error on one of our connections is recorded (see
// ErrorTrap) instead of ending the process, and a lost connection marks this object as
// unusable instead of calling exit(). Errors on connections that are not ours still go to
// whichever handler was installed before.
class X11Display {
  public:
    // Connects to the display `name`, or to $DISPLAY when `name` is empty. Never throws;
    // check isOpen().
    explicit X11Display(const std::string& name = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Open, and the connection has not broken since.
    bool isUsable() const;
    // The Xlib connection; null when the display could not be opened.
    _XDisplay* get() const { return display_; }
    // The display name asked for, or taken from $DISPLAY; empty when neither was given.
    const std::string& name() const { return name_; }
    // Why the connection cannot be used, in the short "Failed to ..." form; empty when usable.
    std::string unusableReason() const;
    // Drops the events already read from the server without waiting for more. We select
    // none, but every client gets keymap change events, which would pile up unread.
    void dropQueuedEvents();

    // Counts the X protocol errors reported for the requests made while it exists.
    class ErrorTrap {
      public:
        explicit ErrorTrap(const X11Display& display);
        // Waits until the server has handled every request sent so far and drops the
        // events queued on the connection. True when none of the requests made since the
        // trap was set failed and the connection still holds.
        bool succeeded();

      private:
        const X11Display& display_;
        std::uint64_t errorsBefore_;
    };

    // What the error handlers record for one connection.
    struct Record;

  private:
    std::string name_;
    std::shared_ptr<Record> record_;
    _XDisplay* display_ = nullptr;
};

}  // namespace lumeto::linux_platform
