// SPDX-License-Identifier: MIT
// The smallest program that does what Lumeto does on X11 while the user is at the desk: one
// connection, and every interval one XScreenSaver idle query and one read of the SYNC IDLETIME
// counter. Its memory, CPU time and wake-ups are the floor that footprint.sh sets Lumeto's
// beside. No output per read; on SIGTERM or SIGINT it says how many reads it made and exits 0.
// With --ready it prints "ready" on standard output after its first read, for start-up timing.
//
//   xlib_floor [--interval SECONDS] [--ready]    (default 60, the engine's default interval)

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>

namespace lumeto {
namespace {

constexpr double kDefaultIntervalSeconds = 60.0;
// A day; longer intervals are a mistake rather than a measurement.
constexpr double kMaxIntervalSeconds = 86'400.0;

constexpr const char* kUsage = "usage: xlib_floor [--interval SECONDS] [--ready]\n";

// A positive number of seconds no larger than a day; nothing when the text is not one.
std::optional<double> parseSeconds(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0.0 ||
        value > kMaxIntervalSeconds) {
        return std::nullopt;
    }
    return value;
}

struct Options {
    double intervalSeconds = kDefaultIntervalSeconds;
    bool sayReady = false;
};

// Nothing (after a message on standard error) when the arguments are not understood.
std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        if (argument == "--ready") {
            options.sayReady = true;
            continue;
        }
        if (argument == "--interval" && i + 1 < argc) {
            value = argv[++i];
        } else if (argument.rfind("--interval=", 0) == 0) {
            value = argument.substr(std::strlen("--interval="));
        } else {
            std::fprintf(stderr, "xlib_floor: unknown argument '%s'\n%s", argv[i], kUsage);
            return std::nullopt;
        }
        const std::optional<double> seconds = parseSeconds(*value);
        if (!seconds) {
            std::fprintf(stderr, "xlib_floor: --interval needs seconds in (0, %.0f]\n%s",
                         kMaxIntervalSeconds, kUsage);
            return std::nullopt;
        }
        options.intervalSeconds = *seconds;
    }
    return options;
}

XSyncCounter findIdleCounter(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XSyncQueryExtension(display, &eventBase, &errorBase) == False ||
        XSyncInitialize(display, &major, &minor) == False) {
        return None;
    }
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    if (counters == nullptr) {
        return None;
    }
    XSyncCounter found = None;
    for (int i = 0; i < count; ++i) {
        if (counters[i].name != nullptr && std::strcmp(counters[i].name, "IDLETIME") == 0) {
            found = counters[i].counter;
            break;
        }
    }
    XSyncFreeSystemCounterList(counters);
    return found;
}

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

double secondsOf(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

timespec timespecOf(double seconds) {
    const double whole = std::floor(seconds);
    timespec t{};
    t.tv_sec = static_cast<time_t>(whole);
    t.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (t.tv_nsec >= 1'000'000'000L) {
        ++t.tv_sec;
        t.tv_nsec -= 1'000'000'000L;
    }
    return t;
}

// Sleeps until `deadline` (monotonic seconds) or until one of `stopSignals` arrives, without
// any wake-up in between. True when a stop signal came.
bool waitUntil(double deadline, const sigset_t& stopSignals) {
    for (;;) {
        const double left = deadline - secondsOf(monotonicNow());
        if (left <= 0.0) {
            return false;
        }
        const timespec timeout = timespecOf(left);
        const int signal = sigtimedwait(&stopSignals, nullptr, &timeout);
        if (signal > 0) {
            return true;
        }
        if (errno != EAGAIN && errno != EINTR) {
            std::perror("xlib_floor: sigtimedwait");
            return true;
        }
    }
}

int run(const Options& options) {
    // Taken synchronously below, so that a stop signal never interrupts an Xlib call.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
        std::perror("xlib_floor: sigprocmask");
        return 1;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "xlib_floor: Failed to open the X display %s\n",
                     name != nullptr && name[0] != '\0' ? name : "(DISPLAY is not set)");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase) == False) {
        std::fputs("xlib_floor: Failed to find the XScreenSaver extension\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    const XSyncCounter idleCounter = findIdleCounter(display);
    if (idleCounter == None) {
        std::fputs("xlib_floor: Failed to find the XSync IDLETIME counter\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr) {
        std::fputs("xlib_floor: Failed to allocate the XScreenSaver info\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    const Window root = XDefaultRootWindow(display);

    unsigned long reads = 0;
    unsigned long failures = 0;
    // Fixed steps from the start, as a repeating timer fires; a late read does not shift the
    // ones after it.
    double deadline = secondsOf(monotonicNow());
    do {
        XSyncValue value{};
        const bool screenSaverRead = XScreenSaverQueryInfo(display, root, info) != False;
        const bool counterRead = XSyncQueryCounter(display, idleCounter, &value) != False;
        if (!screenSaverRead || !counterRead) {
            ++failures;
        }
        ++reads;
        if (reads == 1 && options.sayReady) {
            std::puts("ready");
            std::fflush(stdout);
        }
        // Every client gets keymap change events whether it asked or not; drop them, as
        // Lumeto's adapters do, so that they do not pile up unread.
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        // After a stall (a suspended machine), skip the missed steps instead of catching up.
        const double now = secondsOf(monotonicNow());
        do {
            deadline += options.intervalSeconds;
        } while (deadline <= now);
    } while (!waitUntil(deadline, stopSignals));

    XFree(info);
    XCloseDisplay(display);
    std::fprintf(stderr, "xlib_floor: %lu reads, %lu failed\n", reads, failures);
    return 0;
}

}  // namespace
}  // namespace lumeto

int main(int argc, char** argv) {
    const std::optional<lumeto::Options> options = lumeto::parseArguments(argc, argv);
    if (!options) {
        return 2;
    }
    return lumeto::run(*options);
}
