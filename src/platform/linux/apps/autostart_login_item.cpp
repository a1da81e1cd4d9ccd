// SPDX-License-Identifier: MIT
#include "platform/linux/apps/autostart_login_item.h"

#include <unistd.h>

#include <QDir>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/linux/apps/desktop_entry.h"
#include "platform/linux/apps/desktop_entry_lookup.h"

namespace lumeto::linux_platform {

namespace {

// Switches starting at login on and off through a single autostart file. forCurrentUser works out
// the folder and the program path once, and the object keeps them; registerLoginItem writes the
// text from entryText, unregisterLoginItem removes the file, and status judges whatever file is
// there now. The file is the only record of the setting, so changes made by the desktop or the
// user show up in the next status call. An unknown program path does not prevent construction; it
// is reported when registering.
std::string runningProgramPath() {
    // Run from an AppImage, the executable lives in a mount that ends with the process; the
    // image itself is what has to start at login.
    if (const char* image = std::getenv("APPIMAGE"); image != nullptr && image[0] == '/') {
        return image;
    }
    std::string target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    // A completely filled buffer may hold a shortened path, so it counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());  // replaced by an upgrade
    }
    return target;
}

std::string autostartDirectoryForCurrentUser() {
    // A relative value is ignored, as the XDG rules ask, and the default under the home folder is
    // used.
    if (const char* config = std::getenv("XDG_CONFIG_HOME");
        config != nullptr && config[0] == '/') {
        return std::string(config) + "/autostart";
    }
    const auto home = XdgDataEnvironment::current().home.value_or("");
    return home + "/.config/autostart";
}

}  // namespace

// Members are initialised in declaration order, so directory_ must stay declared before
// entryPath_, which is built from it after the parameter has been moved away.
AutostartLoginItem::AutostartLoginItem(std::string autostartDirectory, std::string programPath)
    : directory_(std::move(autostartDirectory)),
      entryPath_(directory_ + "/" + fileName),
      programPath_(std::move(programPath)) {}

AutostartLoginItem AutostartLoginItem::forCurrentUser() {
    return AutostartLoginItem(autostartDirectoryForCurrentUser(), runningProgramPath());
}

// The path is escaped twice, for the Exec line and then for the file's string type. /opt/a$b
// becomes "/opt/a\$b" and is stored as "/opt/a\\$b"; status() undoes the two layers in reverse
// order.
std::string AutostartLoginItem::entryText() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumeto\n"
           "Exec=" +
           escapeDesktopString(quoteExecArgument(programPath_)) +
           "\n"
           "Icon=org.lumeto.Lumeto\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> AutostartLoginItem::registerLoginItem() {
    // This also stops an empty path from being written as an entry with no program.
    if (programPath_.empty() || programPath_.front() != '/') {
        return std::string("Failed to find the path of the running program");
    }
    if (!QDir().mkpath(QString::fromStdString(directory_))) {
        return "Failed to create " + directory_;
    }
    // Written to a temporary file that replaces the entry only once complete and on disk.
    QSaveFile file(QString::fromStdString(entryPath_));
    const std::string text = entryText();
    // commit() runs only after a complete write; when a step fails, an earlier entry stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return "Failed to write " + entryPath_ + ": " + file.errorString().toStdString();
    }
    return std::nullopt;
}

std::optional<std::string> AutostartLoginItem::unregisterLoginItem() {
    if (::unlink(entryPath_.c_str()) != 0) {
        // Saved at once, because building the message could change errno.
        const int error = errno;
        // An entry that is already gone is a success, so removal can be repeated.
        if (error != ENOENT) {
            return "Failed to remove " + entryPath_ + ": " + std::generic_category().message(error);
        }
    }
    return std::nullopt;
}

LoginItemStatus AutostartLoginItem::status() {
    // Separates a missing file, which means not registered, from one that exists but cannot be
    // used.
    if (::access(entryPath_.c_str(), F_OK) != 0) {
        return LoginItemStatus::notRegistered;
    }
    const auto entry = readDesktopEntry(entryPath_);
    if (!entry) {
        return LoginItemStatus::notFound;
    }
    // A missing or unrecognised value takes the default: not hidden, and enabled.
    if (entry->boolean("Hidden").value_or(false) ||
        !entry->boolean("X-GNOME-Autostart-enabled").value_or(true)) {
        return LoginItemStatus::notRegistered;
    }
    const auto exec = entry->string("Exec");
    if (!exec) {
        return LoginItemStatus::notFound;
    }
    const auto arguments = parseExecLine(*exec);
    const auto* parsed = std::get_if<std::vector<std::string>>(&arguments);
    // front() is valid here because parseExecLine reports an error instead of returning an empty
    // list.
    if (parsed == nullptr || !isExecutableProgram(parsed->front())) {
        return LoginItemStatus::notFound;
    }
    return LoginItemStatus::enabled;
}

}  // namespace lumeto::linux_platform
