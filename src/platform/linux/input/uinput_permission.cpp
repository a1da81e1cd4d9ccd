// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_permission.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include "platform/linux/apps/detached_spawn.h"

namespace lumeto::linux_platform {

// Checks write access to the uinput node and, when a prompt is allowed, starts the rule helper
// through pkexec. The class holds the decisions, while the system calls sit behind the functions
// that real() fills in. isTrusted() reads the access and may call startHelper(), whose exit
// callback clears helperRunning_ so that a later request can start another helper.
UinputPermissionPaths UinputPermissionPaths::configured() {
    return UinputPermissionPaths{
        LUMETO_UDEV_RULE_HELPER,
        {LUMETO_INSTALLED_HELP_DIR "/uinput.html", LUMETO_SOURCE_HELP_DIR "/uinput.html"}};
}

UinputPermissionSystem UinputPermissionSystem::real() {
    UinputPermissionSystem system;
    // access() checks for the real user ID and opens nothing.
    system.uinputWritable = [] { return ::access("/dev/uinput", W_OK) == 0; };
    system.findPkexec = []() -> std::optional<std::string> {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (found.isEmpty()) {
            return std::nullopt;
        }
        return found.toStdString();
    };
    system.isExecutable = [](const std::string& path) {
        struct stat info {};
        // The regular-file test matters because X_OK on a directory means it may be searched, not
        // run.
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    system.isFile = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    system.launch = [](const std::vector<std::string>& arguments,
                       std::function<void()> onExit) -> std::optional<std::string> {
        auto started = spawnDetached(arguments);
        // The result holds either an error text or a process ID. On an error onExit is not handed
        // on, so the caller has to undo its own running state.
        if (const auto* failure = std::get_if<std::string>(&started)) {
            return *failure;
        }
        reapInBackground(std::get<pid_t>(started), std::move(onExit));
        return std::nullopt;
    };
    return system;
}

UinputPermission::UinputPermission(UinputPermissionPaths paths, UinputPermissionSystem system)
    : paths_(std::move(paths)),
      system_(std::move(system)),
      helperRunning_(std::make_shared<std::atomic<bool>>(false)) {}

bool UinputPermission::isTrusted(bool mayPrompt) {
    // Read before the helper starts: with access missing and a prompt allowed, this call still
    // answers false, and a later call sees the new access.
    const bool writable = system_.uinputWritable();
    if (!writable && mayPrompt) {
        startHelper();
    }
    return writable;
}

bool UinputPermission::canInstallRule() const {
    return system_.findPkexec().has_value() && system_.isExecutable(paths_.helper);
}

void UinputPermission::startHelper() {
    // A second request while the password prompt is up would only stack another one.
    if (helperRunning_->load()) {
        return;
    }
    const std::optional<std::string> pkexec = system_.findPkexec();
    if (!pkexec || !system_.isExecutable(paths_.helper)) {
        return;
    }
    // Set before the launch, since a quick helper may end, and its callback run, before launch
    // returns. Set afterwards, the flag could overwrite that false and block later requests for
    // good.
    helperRunning_->store(true);
    // The helper takes no arguments: nothing of ours reaches the root side.
    lastLaunchFailure_ = system_.launch({*pkexec, paths_.helper},
                                        [running = helperRunning_] { running->store(false); });
    // No process started, so no exit callback will clear the flag. A successful launch also
    // replaces an earlier error text with none.
    if (lastLaunchFailure_) {
        helperRunning_->store(false);
    }
}

std::optional<std::string> UinputPermission::settingsURL() const {
    for (const std::string& page : paths_.helpPages) {
        if (!page.empty() && system_.isFile(page)) {
            return QUrl::fromLocalFile(QString::fromStdString(page))
                .toString(QUrl::FullyEncoded)
                .toStdString();
        }
    }
    return std::nullopt;
}

}  // namespace lumeto::linux_platform
