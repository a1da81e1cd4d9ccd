// SPDX-License-Identifier: MIT
#include "support/integration/wayland_compositor.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/linux/wayland/wayland_connection.h"

namespace lumeto::testing {

namespace fs = std::filesystem;

namespace {

// Runs a headless Wayland compositor on its own D-Bus daemon and temporary folder, and reports
// readiness only after probing it. The constructor checks that the needed programs exist, then
// start() prepares folders and bus and calls launch(), which spawns the compositor and waits in
// turn for its socket, Mutter's services and Xwayland. One absolute deadline is shared by these
// waits. Exceptions from starting and failed waits go to fail(), which records startError_ with
// the log's tail and stops the process. restart() calls launch() again over the same folders and
// bus.
constexpr const char* xSocketDir = "/tmp/.X11-unix";

// Taken from the steady clock, so deadlines built on it do not move when the system time is
// changed.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Between two looks at a starting compositor; nothing else tells us it has moved on.
void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Follows the shell's search rule that an empty PATH entry means the current folder:
// "/usr/bin::/bin" also looks in ".". An empty result means the program was not found.
std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

struct UnprivilegedUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The ids are copied out at once because getpwnam returns storage that a later lookup may
// overwrite.
std::optional<UnprivilegedUser> nobodyUser() {
    const passwd* entry = getpwnam("nobody");
    if (entry == nullptr) {
        return std::nullopt;
    }
    return UnprivilegedUser{entry->pw_uid, entry->pw_gid};
}

// Empty text is rejected, which matters to the callers that go on to convert the text to a number.
// The cast is needed because isdigit is undefined for negative char values.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// The process id in an X lock file (wlroots ends it with a NUL byte rather than a newline).
long long lockOwner(const fs::path& file) {
    // Extraction skips leading padding and stops at the first character that is not a digit, so
    // the ending does not matter. If the file cannot be opened, pid stays -1 and matches no
    // process.
    std::ifstream in(file);
    long long pid = -1;
    in >> pid;
    return pid;
}

// Gives an empty name if the process is gone, so a comparison with an expected name simply fails.
std::string processName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Children of `parent` whose name is `name`, from /proc.
std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> result;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string pidText = entry.path().filename().string();
        if (!allDigits(pidText)) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name field stands in parentheses and may itself hold spaces or ')', so parsing
        // starts after the last one. For "412 (Xwayland) S 398 ..." the rest gives state "S" and
        // parent 398.
        const auto close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long long ppid = 0;
        rest >> state >> ppid;
        const pid_t child = static_cast<pid_t>(std::stoll(pidText));
        if (ppid == parent && processName(child) == name) {
            result.push_back(child);
        }
    }
    return result;
}

// The mode is set with a separate chmod because create_directories is subject to the umask. An
// owner is passed only when the test runs as root, which chown to another user requires.
void makeOwnedDir(const fs::path& dir, mode_t mode, const std::optional<UnprivilegedUser>& owner) {
    fs::create_directories(dir);
    chmod(dir.c_str(), mode);
    if (owner) {
        if (chown(dir.c_str(), owner->uid, owner->gid) != 0) {
            throw std::runtime_error("cannot hand " + dir.string() + " to the compositor's user");
        }
    }
}

}  // namespace

const char* compositorName(CompositorKind kind) {
    switch (kind) {
        case CompositorKind::Mutter:
            return "mutter";
        case CompositorKind::Sway:
            return "sway";
        case CompositorKind::Kwin:
            return "kwin";
    }
    return "?";
}

std::string HeadlessCompositor::unavailableReason(CompositorKind kind) {
    return unavailableReason(kind, Options{});
}

// Returns an empty string when the compositor can be started, otherwise the first obstacle found.
// The list must match what launch() and waitForXwayland() run.
std::string HeadlessCompositor::unavailableReason(CompositorKind kind, const Options& options) {
    std::vector<std::string> needed;
    switch (kind) {
        case CompositorKind::Mutter:
            needed.emplace_back("mutter");
            break;
        case CompositorKind::Sway:
            needed.emplace_back("sway");
            // As root, sway is started through setpriv as nobody. Its Xwayland then belongs to
            // nobody too, so xhost is needed to let root's clients in.
            if (geteuid() == 0) {
                needed.emplace_back("setpriv");
                if (options.xwayland) {
                    needed.emplace_back("xhost");
                }
            }
            break;
        case CompositorKind::Kwin:
            needed.emplace_back("kwin_wayland");
            break;
    }
    if (options.xwayland) {
        needed.emplace_back("Xwayland");
    }
    for (const auto& program : needed) {
        if (findProgram(program).empty()) {
            return program + " is not installed";
        }
    }
    if (kind == CompositorKind::Sway && geteuid() == 0 && !nobodyUser()) {
        return "sway refuses to run as root and there is no user nobody to run it as";
    }
    return {};
}

// A missing program or an exception while starting does not leave the constructor; it ends up in
// startError_, so callers have to look there or at isRunning().
HeadlessCompositor::HeadlessCompositor(CompositorKind kind, Options options)
    : kind_(kind), options_(options) {
    const std::string missing = unavailableReason(kind, options);
    if (!missing.empty()) {
        startError_ = missing;
        return;
    }
    try {
        start();
    } catch (const std::exception& error) {
        fail(error.what());
    }
}

// The order matters: the compositor is stopped while its bus is still up, then the bus goes, and
// last the folder holding the runtime directory and log.
HeadlessCompositor::~HeadlessCompositor() {
    stop();
    bus_.reset();
    base_.reset();
}

pid_t HeadlessCompositor::pid() const {
    return process_ ? process_->pid() : -1;
}

bool HeadlessCompositor::isRunning() {
    return process_ && process_->isRunning();
}

// Before a log path is set the stream fails to open and the result is empty. With maxBytes 100 and
// a log of 250 bytes, the text from offset 150 on is returned.
std::string HeadlessCompositor::logTail(std::size_t maxBytes) const {
    std::ifstream in(logPath_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() <= maxBytes ? text : text.substr(text.size() - maxBytes);
}

// The log is read before stop(), so the quoted tail shows what led to the failure rather than the
// shutdown messages.
void HeadlessCompositor::fail(const std::string& why) {
    startError_ = std::string(compositorName(kind_)) + ": " + why;
    if (!logPath_.empty()) {
        startError_ += "\n--- compositor log ---\n" + logTail();
    }
    stop();
}

// The Xwayland children are listed before the compositor is stopped, because once it dies they get
// another parent and can no longer be found by its pid. Each name is checked again before the
// kill, since the pid may meanwhile be gone or belong to something else. Calling this twice is
// harmless: process_ stays set but no longer runs.
void HeadlessCompositor::stop() {
    if (!process_) {
        return;
    }
    // Xwayland is the compositor's child; a compositor that has to be killed may leave it.
    const auto xservers =
        process_->isRunning() ? childrenNamed(process_->pid(), "Xwayland") : std::vector<pid_t>{};
    process_->stop();
    for (const pid_t xserver : xservers) {
        if (processName(xserver) == "Xwayland") {
            kill(xserver, SIGKILL);
        }
    }
}

void HeadlessCompositor::start() {
    // Fixed before the folders and bus are made, so the time they take comes out of the
    // compositor's start timeout.
    const long long deadline = nowMs() + options_.startTimeoutMs;
    asNobody_ = kind_ == CompositorKind::Sway && geteuid() == 0;
    const auto owner = asNobody_ ? nobodyUser() : std::nullopt;

    base_.emplace("lumeto-wl", "/tmp");
    // The compositor's user must reach its folders inside.
    chmod(base_->root().c_str(), 0755);
    const fs::path root = base_->folder();
    runtimeDir_ = (root / "runtime").string();
    makeOwnedDir(runtimeDir_, 0700, owner);
    makeOwnedDir(root / "config", 0700, owner);
    makeOwnedDir(root / "cache", 0700, owner);
    logPath_ = (root / "compositor.log").string();
    // An unprivileged Xwayland needs this folder to place its socket in. Mode 01777 lets every
    // user create entries while the sticky bit keeps users from removing each other's; the
    // separate chmod is needed because the umask would trim the mode.
    if (options_.xwayland && geteuid() == 0 && !fs::exists(xSocketDir)) {
        fs::create_directories(xSocketDir);
        chmod(xSocketDir, 01777);
    }

    bus_ = std::make_unique<PrivateBus>();
    launch(deadline);
}

// Returns false at once if start() never got as far as the folder and the bus. Otherwise the old
// process is stopped, the results of the earlier run are cleared so that the waits fill them
// afresh, and a new full timeout begins.
bool HeadlessCompositor::restart() {
    if (!base_ || !bus_) {
        return false;
    }
    stop();
    const std::string previousSocket = socketPath_;
    socketPath_.clear();
    xDisplay_.clear();
    xAuthority_.clear();
    startError_.clear();
    try {
        launch(nowMs() + options_.startTimeoutMs);
    } catch (const std::exception& error) {
        fail(error.what());
    }
    // Clients that reconnect use the path they already know, so a compositor that comes back under
    // another socket name counts as a failure. fail() stops it, which makes the return value
    // false.
    if (isRunning() && socketPath_ != previousSocket) {
        fail("came back on " + socketPath_ + " instead of " + previousSocket);
    }
    return isRunning();
}

void HeadlessCompositor::launch(long long deadline) {
    const fs::path root = base_->folder();
    const auto owner = asNobody_ ? nobodyUser() : std::nullopt;
    SpawnedProcess::Options spawn;
    spawn.environment = {
        {"XDG_RUNTIME_DIR", runtimeDir_},
        {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_STATE_HOME", (root / "cache").string()},
    };
    // Inherited display variables could make the compositor open as a window inside the session
    // running the tests, or connect to that session's servers.
    spawn.unsetEnvironment = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET",   "DISPLAY",
                              "XAUTHORITY",      "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"};

    const std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height);
    std::vector<std::string> command;
    switch (kind_) {
        case CompositorKind::Mutter:
            // Settings from memory: nothing of the machine's dconf leaks into the test.
            spawn.environment["GSETTINGS_BACKEND"] = "memory";
            command = {"mutter",
                       "--headless",
                       "--wayland",
                       "--wayland-display=wayland-0",
                       "--virtual-monitor",
                       size};
            if (!options_.xwayland) {
                command.emplace_back("--no-x11");
            }
            break;
        case CompositorKind::Sway: {
            // wlroots is told to use its headless backend and to accept that there are no input
            // devices, which it would otherwise treat as an error.
            spawn.environment["WLR_BACKENDS"] = "headless";
            spawn.environment["WLR_LIBINPUT_NO_DEVICES"] = "1";
            const std::string config = (root / "sway.conf").string();
            // Without Xwayland said explicitly, sway would still open X sockets lazily.
            std::ofstream(config) << (options_.xwayland ? "xwayland force\n"
                                                        : "xwayland disable\n");
            // The file is written by the test's user but may be read by nobody, so it must be
            // readable whatever the umask.
            chmod(config.c_str(), 0644);
            // setpriv replaces itself with sway, so the pid stays the same. Root's supplementary
            // groups are dropped along with its user and group ids.
            if (asNobody_) {
                command = {"setpriv", "--reuid=" + std::to_string(owner->uid),
                           "--regid=" + std::to_string(owner->gid), "--clear-groups"};
            }
            command.insert(command.end(), {"sway", "-c", config});
            break;
        }
        case CompositorKind::Kwin: {
            const fs::path binary = root / "bin" / "kwin_wayland";
            // On a restart the folder and the copy already exist: create_directories accepts that,
            // and overwrite_existing lets the copy be replaced instead of throwing.
            fs::create_directories(binary.parent_path());
            // A plain copy drops the file capability; the name must stay kwin_wayland.
            fs::copy_file(findProgram("kwin_wayland"), binary,
                          fs::copy_options::overwrite_existing);
            fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
            command = {binary.string(), "--virtual",
                       "--width",       std::to_string(options_.width),
                       "--height",      std::to_string(options_.height),
                       "--socket",      "wayland-0"};
            if (options_.xwayland) {
                command.emplace_back("--xwayland");
            }
            break;
        }
    }
    // The shell only sends the output to the log, then becomes the compositor (same pid).
    std::vector<std::string> argv = {"/bin/sh", "-c", "log=$1; shift; exec \"$@\" >>\"$log\" 2>&1",
                                     "sh", logPath_};
    // The shell takes "sh" as $0 and the log path as $1; after the shift, "$@" is exactly the
    // compositor's command, so no argument needs quoting. Keeping the pid through exec matters
    // because stop() and waitForXwayland() look for processes and lock files by it. The log is
    // opened before setpriv drops root, so nobody needs no write access to the file itself.
    argv.insert(argv.end(), command.begin(), command.end());
    // Logs of earlier runs stay, one after the other.
    std::ofstream(logPath_, std::ios::app) << "--- starting " << compositorName(kind_) << " ---\n";
    process_ = std::make_unique<SpawnedProcess>(argv, spawn);

    // A wait that fails has already called fail(), so returning is enough here. The socket comes
    // first, as it shows that the compositor accepts clients at all.
    if (!waitForSocket(deadline)) {
        return;
    }
    if (kind_ == CompositorKind::Mutter && !waitForMutterServices(deadline)) {
        return;
    }
    if (options_.xwayland) {
        waitForXwayland(deadline);
    }
}

// The folder is scanned instead of expecting a fixed name, since sway is not told which to use.
// The socket check skips files such as "wayland-0.lock". A socket file alone does not prove
// readiness, so a real client connection is tried before the path is accepted.
bool HeadlessCompositor::waitForSocket(long long deadlineMs) {
    while (nowMs() < deadlineMs) {
        if (!process_->isRunning()) {
            fail("exited while starting");
            return false;
        }
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(runtimeDir_, error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("wayland-") && entry.is_socket(error)) {
                linux_platform::WaylandConnection probe(entry.path().string());
                if (probe.isConnected() && !probe.hasFailed()) {
                    socketPath_ = entry.path().string();
                    return true;
                }
            }
        }
        pause();
    }
    fail("no Wayland socket accepted a client in time");
    return false;
}

bool HeadlessCompositor::waitForMutterServices(long long deadlineMs) {
    for (const char* service : {"org.gnome.Mutter.IdleMonitor", "org.gnome.Mutter.RemoteDesktop"}) {
        // Each service gets only what remains: with 10 s left and 4 s spent on the first, the
        // second may take 6 s.
        const long long left = deadlineMs - nowMs();
        if (left <= 0 ||
            !bus_->waitForService(QString::fromLatin1(service), static_cast<int>(left))) {
            fail(std::string(service) + " did not appear on the session bus");
            return false;
        }
    }
    return true;
}

bool HeadlessCompositor::waitForXwayland(long long deadlineMs) {
    const long long ownPid = process_->pid();
    while (nowMs() < deadlineMs) {
        if (!process_->isRunning()) {
            fail("exited while starting Xwayland");
            return false;
        }
        // The compositor takes the X display itself: its lock file holds the compositor's pid.
        // Mutter takes two (the public one first, then one for its own services).
        std::optional<int> lowest;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/tmp", error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(".X") || !name.ends_with("-lock")) {
                continue;
            }
            // Cuts off ".X" (2 characters) and "-lock" (5): ".X12-lock" has 9, leaving the 2
            // characters "12". A name like ".X-lock" leaves nothing and is turned away by
            // allDigits().
            const std::string number = name.substr(2, name.size() - 2 - 5);
            if (!allDigits(number) || lockOwner(entry.path()) != ownPid) {
                continue;
            }
            const int display = std::stoi(number);
            // The lock alone is not enough; the display's socket must exist too. Directory order
            // is unspecified, so the lowest number is tracked: with displays 0 and 1 both held by
            // Mutter, 0 is kept as the public one.
            if (fs::exists(std::string(xSocketDir) + "/X" + number) &&
                (!lowest || display < *lowest)) {
                lowest = display;
            }
        }
        std::string authority;
        if (kind_ == CompositorKind::Mutter) {
            for (const auto& entry : fs::directory_iterator(runtimeDir_, error)) {
                if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth")) {
                    authority = entry.path().string();
                }
            }
        }
        // For Mutter the display is not reported until its authority file has been found as well,
        // since clients need both. For the other kinds xAuthority_ stays empty.
        if (lowest && (kind_ != CompositorKind::Mutter || !authority.empty())) {
            xDisplay_ = ":" + std::to_string(*lowest);
            xAuthority_ = authority;
            break;
        }
        pause();
    }
    if (xDisplay_.empty()) {
        fail("Xwayland did not come up in time");
        return false;
    }
    if (asNobody_) {
        // Xwayland runs as nobody and admits only its own user; let root's clients in.
        const auto owner = nobodyUser();
        SpawnedProcess::Options spawn;
        spawn.quiet = true;
        spawn.environment = {{"DISPLAY", xDisplay_}};
        spawn.unsetEnvironment = {"XAUTHORITY"};
        SpawnedProcess grant({"setpriv", "--reuid=" + std::to_string(owner->uid),
                              "--regid=" + std::to_string(owner->gid), "--clear-groups", "xhost",
                              "+si:localuser:root"},
                             spawn);
        // At least 1 ms is allowed even if the deadline has just passed, so the wait never gets a
        // zero or negative timeout.
        const long long left = std::max(1LL, deadlineMs - nowMs());
        const int status = grant.waitForExit(static_cast<int>(left));
        // Nonzero covers a failing exit, death by a signal and the -1 of a timeout; in the last
        // case the destructor of grant stops xhost. The display is cleared only after the message
        // has used it.
        if (status != 0) {
            fail("xhost could not let root into Xwayland " + xDisplay_);
            xDisplay_.clear();
            return false;
        }
    }
    return true;
}

}  // namespace lumeto::testing
