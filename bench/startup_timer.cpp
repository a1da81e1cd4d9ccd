// SPDX-License-Identifier: MIT
// Times how long a program takes to come up, for footprint.sh, and stands in for a system tray.
//
//   startup_timer line PROGRAM [ARGS...]   exec → the first line on its stdout or stderr
//   startup_timer exit PROGRAM [ARGS...]   exec → its exit (prints its status too)
//   startup_timer dock PROGRAM [ARGS...]   exec → its icon asks the tray to dock it
//   startup_timer host                     a system tray on $DISPLAY until SIGTERM or SIGINT
//
// The timing modes print on stdout the wall milliseconds, then the CPU milliseconds the program
// spent until then (all its threads; for exit, with its children), then for exit its status;
// line and dock then end the program with SIGTERM. "dock" and "host" own the XEmbed system tray
// selection of the default screen, embed every icon that asks in a window of their own, and answer
// as a tray host would; "dock" stops the clock at the icon's request. Exits 2 on a usage error, 1
// when the program could not be started or did not get there within 30 s.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 30'000;
constexpr long kSystemTrayRequestDock = 0;
constexpr long kXembedEmbeddedNotify = 0;
constexpr long kXembedVersion = 0;

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int /*signal*/) {
    stopRequested = 1;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int remainingMs(Clock::time_point start) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return static_cast<int>(std::max<long long>(0, kTimeoutMs - spent.count()));
}

// Starts argv[0] with its stdout and stderr on `outputFd` (or /dev/null when negative).
pid_t spawn(char** argv, int outputFd) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    const int target = outputFd >= 0 ? outputFd : ::open("/dev/null", O_WRONLY);
    dup2(target, STDOUT_FILENO);
    dup2(target, STDERR_FILENO);
    execvp(argv[0], argv);
    std::fprintf(stderr, "startup_timer: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
}

// The CPU time all threads of `pid` have run so far, from the scheduler's nanosecond counts.
double cpuMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0.0;
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) {
        return 0.0;
    }
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = tasks + "/" + entry->d_name + "/schedstat";
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            unsigned long long runNs = 0;
            if (std::fscanf(file, "%llu", &runNs) == 1) {
                total += static_cast<double>(runNs) / 1e6;
            }
            std::fclose(file);
        }
    }
    closedir(folder);
    return total;
}

void stopChild(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

int timeFirstLine(char** argv) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("startup_timer: pipe");
        return 1;
    }
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        std::perror("startup_timer: fork");
        return 1;
    }
    char buffer[512];
    for (;;) {
        pollfd ready{fds[0], POLLIN, 0};
        const int waitMs = remainingMs(start);
        if (waitMs == 0 || poll(&ready, 1, waitMs) <= 0) {
            std::fprintf(stderr, "startup_timer: no line from %s within 30 s\n", argv[0]);
            stopChild(pid);
            return 1;
        }
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            std::fprintf(stderr, "startup_timer: %s closed its output without a line\n", argv[0]);
            stopChild(pid);
            return 1;
        }
        if (std::memchr(buffer, '\n', static_cast<size_t>(got)) != nullptr) {
            const double wall = millisecondsSince(start);
            std::printf("%.2f %.2f\n", wall, cpuMilliseconds(pid));
            break;
        }
    }
    stopChild(pid);
    close(fds[0]);
    return 0;
}

int timeExit(char** argv) {
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, -1);
    if (pid < 0) {
        std::perror("startup_timer: fork");
        return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = millisecondsSince(start);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    std::printf("%.2f %.2f %d\n", wall, ms(usage.ru_utime) + ms(usage.ru_stime),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

// An icon may be gone by the time the host reparents it (its program ended or made a new
// window); a tray host passes over that rather than ending, as Xlib's default handler would.
int passOverVanishedWindows(Display* /*display*/, XErrorEvent* error) {
    if (error->error_code != BadWindow) {
        std::fprintf(stderr, "startup_timer: X error %d (request %d)\n", error->error_code,
                     error->request_code);
    }
    return 0;
}

// A tray host: owns _NET_SYSTEM_TRAY_S<n> and embeds the icons that ask.
class TrayHost {
  public:
    bool open() {
        XSetErrorHandler(passOverVanishedWindows);
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            std::fprintf(stderr, "startup_timer: cannot open the display\n");
            return false;
        }
        const int screen = DefaultScreen(display_);
        const Window root = RootWindow(display_, screen);
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        trayAtom_ = XInternAtom(display_, selection.c_str(), False);
        opcodeAtom_ = XInternAtom(display_, "_NET_SYSTEM_TRAY_OPCODE", False);
        xembedAtom_ = XInternAtom(display_, "_XEMBED", False);
        tray_ = XCreateSimpleWindow(display_, root, 0, 0, 200, 24, 0, 0, 0);
        const long horizontal = 0;
        XChangeProperty(display_, tray_,
                        XInternAtom(display_, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal),
                        1);
        XMapWindow(display_, tray_);
        XSetSelectionOwner(display_, trayAtom_, tray_, CurrentTime);
        if (XGetSelectionOwner(display_, trayAtom_) != tray_) {
            std::fprintf(stderr, "startup_timer: another program holds %s\n", selection.c_str());
            return false;
        }
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(display_, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(trayAtom_);
        manager.xclient.data.l[2] = static_cast<long>(tray_);
        XSendEvent(display_, root, False, StructureNotifyMask, &manager);
        XFlush(display_);
        return true;
    }

    ~TrayHost() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    // Serves until an icon asks to dock (then true) or until stopped or `timeoutMs` passes.
    bool serveUntilDock(int timeoutMs, Clock::time_point start) {
        const int fd = ConnectionNumber(display_);
        while (stopRequested == 0) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (handle(event)) {
                    return true;
                }
            }
            const int waitMs =
                timeoutMs < 0 ? -1
                              : std::max(0, timeoutMs - static_cast<int>(millisecondsSince(start)));
            if (waitMs == 0) {
                return false;
            }
            pollfd ready{fd, POLLIN, 0};
            poll(&ready, 1, waitMs);
        }
        return false;
    }

  private:
    bool handle(const XEvent& event) {
        if (event.type != ClientMessage || event.xclient.message_type != opcodeAtom_ ||
            event.xclient.data.l[1] != kSystemTrayRequestDock) {
            return false;
        }
        const auto icon = static_cast<Window>(event.xclient.data.l[2]);
        XReparentWindow(display_, icon, tray_, 24 * docked_++, 0);
        XMapWindow(display_, icon);
        XEvent notify{};
        notify.xclient.type = ClientMessage;
        notify.xclient.window = icon;
        notify.xclient.message_type = xembedAtom_;
        notify.xclient.format = 32;
        notify.xclient.data.l[0] = CurrentTime;
        notify.xclient.data.l[1] = kXembedEmbeddedNotify;
        notify.xclient.data.l[3] = static_cast<long>(tray_);
        notify.xclient.data.l[4] = kXembedVersion;
        XSendEvent(display_, icon, False, NoEventMask, &notify);
        XFlush(display_);
        return true;
    }

    Display* display_ = nullptr;
    Window tray_ = 0;
    Atom trayAtom_ = 0;
    Atom opcodeAtom_ = 0;
    Atom xembedAtom_ = 0;
    int docked_ = 0;
};

int timeDock(char** argv) {
    TrayHost host;
    if (!host.open()) {
        return 1;
    }
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, -1);
    if (pid < 0) {
        std::perror("startup_timer: fork");
        return 1;
    }
    if (!host.serveUntilDock(kTimeoutMs, start)) {
        std::fprintf(stderr, "startup_timer: %s asked for no tray icon within 30 s\n", argv[0]);
        stopChild(pid);
        return 1;
    }
    const double wall = millisecondsSince(start);
    std::printf("%.2f %.2f\n", wall, cpuMilliseconds(pid));
    std::fflush(stdout);
    stopChild(pid);
    return 0;
}

int host() {
    TrayHost host;
    if (!host.open()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (stopRequested == 0) {
        host.serveUntilDock(-1, Clock::now());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* usage =
        "usage: startup_timer line|exit|dock PROGRAM [ARGS...]\n"
        "       startup_timer host\n";
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::string_view mode = argv[1];
    if (mode == "host" && argc == 2) {
        return host();
    }
    if (argc < 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (mode == "line") {
        return timeFirstLine(argv + 2);
    }
    if (mode == "exit") {
        return timeExit(argv + 2);
    }
    if (mode == "dock") {
        return timeDock(argv + 2);
    }
    std::fputs(usage, stderr);
    return 2;
}
