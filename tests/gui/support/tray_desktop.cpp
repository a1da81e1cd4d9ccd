// SPDX-License-Identifier: MIT
#include "gui/support/tray_desktop.h"

#include <map>
#include <string>

#include "base/log.h"
#include "base/plist_file_store.h"

namespace lumeto::testing {

// Sets up the private desktop, starts programs in it and finds their windows by title.
// programEnvironment() gathers the private home and the addresses of the X server and both buses,
// and launch() hands them to the new process. The wait functions poll topLevelWindows(), which
// passes the title through exactly() because the window search takes a regular expression.
std::string exactly(const std::string& text) {
    std::string pattern = "^";
    for (const char c : text) {
        // "Lumeto (2)" becomes "^Lumeto \(2\)$"; without the backslashes the parentheses would
        // form a group and the pattern would match "Lumeto 2" instead.
        if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// x_ is declared before xdotool_ and windows_, so the display is known when they are built, and
// the X connection is closed before its server goes. Keep that order: Xlib ends the whole process
// when a server vanishes under an open connection.
TrayDesktop::TrayDesktop()
    : xdotool_(x_.display()), windows_(std::make_unique<X11Windows>(x_.display())) {
    DbusMock::Setup setup;
    setup.templateName = "logind";
    setup.systemBus = true;
    setup.waitForName = "org.freedesktop.login1";
    logind_ = std::make_unique<DbusMock>(systemBus_, setup);
}

TrayDesktop::~TrayDesktop() {
    // The logind peer goes first, while the system bus it lives on is still up.
    logind_.reset();
}

void TrayDesktop::writeSetting(const std::string& key, PropertyValue value) const {
    Log log;
    // The store lives only for this call, so the test holds none open on the file while the
    // program runs.
    PlistFileStore store(home_.config() / "lumeto" / "org.lumeto.Lumeto.plist", log);
    store.setValue(key, std::move(value));
}

SpawnedProcess::Options TrayDesktop::programEnvironment() const {
    SpawnedProcess::Options options;
    options.environment = home_.environment();
    // merge() leaves keys that are already present alone, so where both name a variable, the value
    // from home_ wins over the one listed here.
    options.environment.merge(std::map<std::string, std::string>{
        {"DISPLAY", x_.display()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DBUS_SESSION_BUS_ADDRESS", sessionBus_.address()},
        {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()},
        {"XDG_SESSION_TYPE", "x11"},
        {"LANG", "en_US.UTF-8"},
        {"TZ", "UTC"},
        // Only sanitizer builds read it: Qt's own leaks are not the program's. Qt's libraries
        // keep no frame pointers, so only the slow unwinder sees which Qt function allocated.
        {"LSAN_OPTIONS",
         std::string("suppressions=") + LUMETO_LSAN_SUPPRESSIONS + ":fast_unwind_on_malloc=0"},
    });
    // Nothing of a desktop session the tests happen to run inside may leak in: another
    // platform theme would bring its own tray and dialogs.
    options.unsetEnvironment = {"WAYLAND_DISPLAY",
                                "XDG_SESSION_ID",
                                "XDG_CURRENT_DESKTOP",
                                "DESKTOP_SESSION",
                                "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID",
                                "QT_QPA_PLATFORMTHEME",
                                "QT_STYLE_OVERRIDE",
                                "LC_ALL",
                                "LC_TIME"};
    return options;
}

std::unique_ptr<SpawnedProcess> TrayDesktop::launch(
    const std::string& program, const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<SpawnedProcess>(argv, programEnvironment());
}

std::vector<unsigned long> TrayDesktop::topLevelWindows(const std::string& title) const {
    std::vector<unsigned long> found;
    for (const auto window : xdotool_.windowsNamed(exactly(title))) {
        // A panel that is hidden rather than destroyed can keep its window and title, so the
        // viewable check is what lets waitForNoWindow() see it as gone.
        if (windows_->isTopLevel(window) && windows_->isViewable(window)) {
            found.push_back(window);
        }
    }
    return found;
}

unsigned long TrayDesktop::waitForWindow(const std::string& title) const {
    unsigned long window = 0;
    waitUntilWithEvents([&] {
        const auto found = topLevelWindows(title);
        // No X window has the id 0, so it can stand for "none yet". Two matches give 0 as well:
        // the wait goes on until one is left, and a lasting duplicate ends in 0.
        window = found.size() == 1 ? found.front() : 0;
        return window != 0;
    });
    return window;
}

bool TrayDesktop::waitForNoWindow(const std::string& title) const {
    // Succeeds at once if the window has not appeared yet, so a test of closing has to see the
    // window open first.
    return waitUntilWithEvents([&] { return topLevelWindows(title).empty(); });
}

}  // namespace lumeto::testing
