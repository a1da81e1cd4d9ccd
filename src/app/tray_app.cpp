// SPDX-License-Identifier: MIT
#include "app/tray_app.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/away_check_facts.h"
#include "app/bus_front_door.h"
#include "app/linux_backends.h"
#include "app/linux_services.h"
#include "app/program_version.h"
#include "app/session_modules.h"
#include "app/termination_signals.h"
#include "app/update_config.h"
#include "app/update_dialog_on_demand.h"
#include "app/update_feed_reader_on_demand.h"
#include "app/update_transport_on_demand.h"
#include "base/log.h"
#include "format/display_formatters.h"
#include "platform/linux/desktop/desktop_notifications.h"
#include "platform/linux/desktop/tray_presence.h"
#include "platform/linux/update/xdg_download_folder.h"
#include "system/update/update_url_policy.h"
#include "system/update/updater.h"
#include "ui/menubar/about_text.h"
#include "ui/onboarding/onboarding_model.h"
#include "ui/qt/panel/panel_context.h"
#include "ui/qt/tray/tray_controller.h"
#include "ui/qt/widgets/app_icon.h"
#include "ui/update/update_menu_link.h"

#ifndef LUMETO_BUILD_NUMBER
// Decides which Qt platforms can work on this machine, then builds the tray program on one of them
// and runs it until it quits. probeDisplays gathers facts from the environment and live connection
// attempts, and guiPlatformsFor turns those facts into a platform list without touching the
// system. canOpenDisplay uses the two to explain a refusal, while runTrayApp uses them to steer
// QApplication. The platform choice has to be made before QApplication exists, because Qt reads
// QT_QPA_PLATFORM while it is constructed. In runTrayApp the order of declarations matters, since
// many callbacks hold references to earlier locals.
#define LUMETO_BUILD_NUMBER ""
#endif

namespace lumeto {
namespace {

// Unset and set-but-empty both come back as an empty string, so callers treat the two alike.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Empty parts are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty part. Callers
// therefore have to cope with empty entries.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Compares whole entries of the colon-separated list, ignoring case: "ubuntu:GNOME" matches,
// "GNOME-Classic" does not.
bool containsGnome(const std::string& desktops) {
    for (std::string part : split(desktops, ':')) {
        for (char& c : part) {
            // toupper is undefined for negative values other than EOF, and char may be signed,
            // hence the cast to unsigned char first.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (part == "GNOME") {
            return true;
        }
    }
    return false;
}

// Makes a real connection and drops it at once, so a stale socket file that nobody listens on
// counts as closed.
bool socketAccepts(const std::string& path) {
    sockaddr_un address{};
    // The path and its terminating NUL must both fit in sun_path. The >= leaves room for that NUL,
    // which the copy below includes through size() + 1.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

bool waylandSocketAccepts() {
    const std::string name = environment("WAYLAND_DISPLAY");
    if (name.empty()) {
        return false;
    }
    // An absolute WAYLAND_DISPLAY is used as it is. A plain name is looked up in the runtime
    // folder: "wayland-0" with XDG_RUNTIME_DIR=/run/user/1000 becomes /run/user/1000/wayland-0.
    if (name.front() == '/') {
        return socketAccepts(name);
    }
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && socketAccepts(runtime + "/" + name);
}

// Qt's Wayland platform comes in its own package (qt6-wayland); without it Qt cannot use a
// Wayland display however well the socket answers.
bool qtWaylandPluginInstalled() {
    QStringList folders;
    const QString pluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!pluginPath.isEmpty()) {
        // This variable names the platforms folder itself, whereas the QT_PLUGIN_PATH entries
        // below are plugin roots and need "/platforms" added.
        folders << pluginPath;
    }
    for (const QString& path :
         qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders << path + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        // Only the file name is matched; the plugin is not loaded here.
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}

// Judges one entry of a platform list by its name alone; an empty entry never works.
bool platformCanWork(const std::string& entry, const DisplayFacts& facts) {
    // Options after a colon are cut off. Without a colon, find gives npos and substr keeps the
    // whole entry.
    const std::string name = entry.substr(0, entry.find(':'));
    if (name == "xcb") {
        return facts.x11Opens;
    }
    // A prefix match, so variants such as "wayland-egl" are judged by the same socket check.
    if (name.rfind("wayland", 0) == 0) {
        return facts.waylandOpens;
    }
    // offscreen, minimal, vnc, eglfs, ...: nothing to check beforehand.
    return !name.empty();
}

// Sets a variable for the lifetime of the object, then puts back what was there.
class ScopedEnvironment {
  public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; a string
    // literal does.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied, because the pointer from getenv may no longer be valid once the variable is
            // changed.
            previous_ = std::string(old);
        }
        // An empty value leaves the variable untouched rather than setting it to nothing.
        if (!value.empty()) {
            qputenv(name, QByteArray::fromStdString(value));
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            qputenv(name_, QByteArray::fromStdString(*previous_));
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    // Empty when the variable was not set, which the destructor must tell apart from a variable
    // set to an empty string.
    std::optional<std::string> previous_;
};

// How long after start the automatic update checks begin.
constexpr double firstUpdateCheckDelaySeconds = 5.0 * 60.0;

// Fields whose build macro is empty keep the defaults of ui::BuildVersion.
ui::BuildVersion buildVersion() {
    ui::BuildVersion version;
    if (const std::string v = LUMETO_VERSION; !v.empty()) {
        version.shortVersion = v;
    }
    if (const std::string n = LUMETO_BUILD_NUMBER; !n.empty()) {
        version.buildNumber = n;
    }
    return version;
}

}  // namespace

std::string guiPlatformsFor(const DisplayFacts& facts) {
    if (!facts.requestedPlatforms.empty()) {
        for (const std::string& entry : split(facts.requestedPlatforms, ';')) {
            if (platformCanWork(entry, facts)) {
                // One workable entry is enough to return the full list: "wayland;xcb" with only
                // X11 open comes back unchanged, and Qt does the falling back.
                return facts.requestedPlatforms;
            }
        }
        // The user's list is not replaced by other platforms, even if one of those would open.
        return {};
    }
    const bool waylandFirst = facts.waylandSession && !facts.gnome;
    std::vector<std::string> order = waylandFirst ? std::vector<std::string>{"wayland", "xcb"}
                                                  : std::vector<std::string>{"xcb", "wayland"};
    std::string platforms;
    for (const std::string& name : order) {
        if (platformCanWork(name, facts)) {
            // With both displays open, a Wayland session outside GNOME gives "wayland;xcb" and any
            // other gives "xcb;wayland". With only X11 open the result is "xcb", without a
            // separator.
            platforms += (platforms.empty() ? "" : ";") + name;
        }
    }
    return platforms;
}

DisplayFacts probeDisplays(const SessionModules& modules) {
    DisplayFacts facts;
    facts.requestedPlatforms = environment("QT_QPA_PLATFORM");
    facts.waylandSession = environment("XDG_SESSION_TYPE") == "wayland";
    facts.gnome = containsGnome(environment("XDG_CURRENT_DESKTOP"));
    // Without DISPLAY the X11 module is not even asked for. The reason it may give for being
    // absent is dropped, as the result only needs to say that X11 does not open.
    if (!environment("DISPLAY").empty()) {
        std::string whyNot;
        const X11Module* x11 = modules.x11(whyNot);
        facts.x11Opens = x11 != nullptr && x11->displayOpens();
    }
    // The plugin folders are searched only when the socket has answered.
    facts.waylandOpens = waylandSocketAccepts() && qtWaylandPluginInstalled();
    return facts;
}

std::string whyNoDisplayOpens(const DisplayFacts& facts) {
    if (!guiPlatformsFor(facts).empty()) {
        return {};
    }
    std::string tried;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const std::string value = environment(name); !value.empty()) {
            tried += (tried.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
    }
    if (!facts.requestedPlatforms.empty()) {
        tried += (tried.empty() ? "" : ", ") + std::string("QT_QPA_PLATFORM=") +
                 facts.requestedPlatforms;
    }
    return "cannot open the display (" + (tried.empty() ? std::string("none set") : tried) + ")";
}

bool canOpenDisplay(const SessionModules& modules, std::string& whyNot) {
    whyNot = whyNoDisplayOpens(probeDisplays(modules));
    return whyNot.empty();
}

int runTrayApp(int& argc, char** argv, const DisplayFacts& facts) {
    std::optional<QApplication> application;
    {
        // Only the application object is to see the choice; programs Lumeto starts (Teams)
        // keep the environment they would have had.
        ScopedEnvironment platforms("QT_QPA_PLATFORM", guiPlatformsFor(facts));
        application.emplace(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("Lumeto"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumeto.org"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.lumeto.Lumeto"));
    // The windows set Lumeto's icon as they are made (ui::useApplicationIconForWindows).

    Log log;
    LinuxServices services(log);
    ScriptRunner& engine = services.startEngine();
    ui::GlobalHotkey& hotkey = services.startGlobalHotkey();
    const DisplayFormatters formatters(services.calendar(), services.clock());

    // Software updates: the dialog, the transport and the download folder live as long as the
    // updater, which is declared after them and so goes first.
    const UpdaterConfig updateConfig = updaterConfigFromBuild();
    // The network module, with the transport and the feed's reader, is loaded at the first
    // fetch.
    UpdateTransportOnDemand updateTransport(isAllowedUpdateURL, services.mainQueue());
    UpdateFeedReaderOnDemand updateReader;
    linux_platform::XdgDownloadFolder updateDownloads =
        linux_platform::XdgDownloadFolder::forCurrentUser();
    UpdateDialogOnDemand updateDialog(updateConfig.shortVersion, services.workspace());
    Updater updater(updateConfig, updateTransport, updateReader, updateDownloads, updateDialog,
                    services.workspace(), services.defaults(), services.mainQueue(),
                    services.clock(), log);
    // Automatic checks begin a few minutes in, not with the start-up; "Check for Updates…"
    // works at once.
    const std::shared_ptr<Timer> startUpdates = services.mainQueue().scheduleAt(
        services.clock().now() + firstUpdateCheckDelaySeconds, [&updater] { updater.start(); });

    // The tray closes the panel before "Check for Updates…" runs.
    ui::FooterActions footer;
    ui::linkUpdateEntries(footer, updater);
    footer.setHotkeyOn = [&hotkey](bool on) { hotkey.setOn(on); };
    ui::PanelContext panel{engine,
                           services.usageStats(),
                           services.launchAtLogin(),
                           services.permissions(),
                           formatters,
                           services.calendar(),
                           services.clock(),
                           services.mainQueue(),
                           std::move(footer),
                           [&updater] { return ui::updateMenuState(updater); },
                           &updater.announcer(),
                           ui::permissionBanner(services.permissionTexts()),
                           [&hotkey] { return hotkey.menuState(); },
                           &hotkey.announcer()};

    // The tray is watched for the whole run; its changes reach the tray app through the hook.
    std::function<void()> trayChanged;
    // Only a program drawing on X11 can dock in an XEmbed tray.
    std::unique_ptr<linux_platform::XEmbedTrayWatch> xembedTray;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const X11Module* x11 = x11Backends(loadedSessionModules(), log)) {
            xembedTray = x11->makeXEmbedTrayWatch(environment("DISPLAY"));
        }
    }
    linux_platform::TrayPresence trayPresence(QDBusConnection::sessionBus(), std::move(xembedTray),
                                              [&trayChanged] {
                                                  if (trayChanged) {
                                                      trayChanged();
                                                  }
                                              });
    linux_platform::DesktopNotifications notifications(QDBusConnection::sessionBus());
    ui::TrayHooks trayHooks;
    trayHooks.isTrayAvailable = [&trayPresence] { return trayPresence.isAvailable(); };
    trayHooks.watchTray = [&trayChanged](std::function<void()> action) {
        trayChanged = std::move(action);
    };
    trayHooks.notify = [&notifications](const QString& summary, const QString& body) {
        return notifications.notify(summary.toStdString(), body.toStdString());
    };

    {
        ui::TrayController tray(
            ui::TrayServices{
                engine, services.calendar(), formatters, services.defaults(),
                services.permissions(), services.mainQueue(), services.clock(), log,
                std::move(panel), ui::linuxOnboardingTexts(services.permissionTexts(), facts.gnome),
                buildVersion(), [&services] { return runningAwayCheckFacts(services); },
                environment("HOME")},
            std::move(trayHooks));
        TerminationSignals stopOnSignal([&tray](int) { tray.quit(); });
        tray.start();
        const auto frontDoor = openBusFrontDoor(services, log, [&tray] { tray.openPanel(); });
        QApplication::exec();
        trayChanged = nullptr;
    }
    startUpdates->invalidate();
    services.shutdown();
    return 0;
}

}  // namespace lumeto
