// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_permission.h"

namespace lumeto::linux_platform {

// Where the uinput permission flow finds its files.
struct UinputPermissionPaths {
    // The helper that installs the udev rule, run as root through pkexec.
    std::string helper;
    // The local help page, in the order to try: installed, then the source tree's copy for a
    // program run from its build folder.
    std::vector<std::string> helpPages;

    // The paths this build was configured with.
    static UinputPermissionPaths configured();
};

// What the flow asks of the system, replaceable in tests.
struct UinputPermissionSystem {
    // Whether this process may write to /dev/uinput now.
    std::function<bool()> uinputWritable;
    // pkexec's full path, when polkit's pkexec is installed.
    std::function<std::optional<std::string>()> findPkexec;
    // Whether a program at this path may be run by us.
    std::function<bool(const std::string&)> isExecutable;
    // Whether a regular file is at this path.
    std::function<bool(const std::string&)> isFile;
    // Starts `arguments` detached and calls `onExit` (on any thread) once it has ended; the
    // error text when it could not be started.
    std::function<std::optional<std::string>(const std::vector<std::string>& arguments,
                                             std::function<void()> onExit)>
        launch;

    static UinputPermissionSystem real();
};

// The permission uinput input needs: write access to /dev/uinput. The packaged udev rule tags
// the node "uaccess", so logind gives the user of the active local session access to it. A
// request with a prompt allowed, while the access is missing, runs the helper that installs
// the rule through pkexec, which asks for an administrator's password; without pkexec (or
// without the installed helper) nothing runs, and the help page tells the user the command.
// The help page is the settings page in both cases: it also says what the password prompt
// is for and how to undo the rule. Main thread.
class UinputPermission final : public InputPermission {
  public:
    UinputPermission(UinputPermissionPaths paths = UinputPermissionPaths::configured(),
                     UinputPermissionSystem system = UinputPermissionSystem::real());

    // Without a prompt: whether /dev/uinput is writable. With one, also starts the helper
    // when it is not (at most one helper at a time); the answer is still the current one, as
    // the helper finishes later.
    bool isTrusted(bool mayPrompt) override;
    // The help page as a file:// URL; none when no copy of it is found.
    std::optional<std::string> settingsURL() const override;

    // Whether a request can install the rule here: pkexec and the installed helper are there.
    bool canInstallRule() const;
    // Whether a helper started by this object is still running.
    bool helperRunning() const { return helperRunning_->load(); }
    // The error text of the last helper that could not be started.
    std::optional<std::string> lastLaunchFailure() const { return lastLaunchFailure_; }

  private:
    void startHelper();

    UinputPermissionPaths paths_;
    UinputPermissionSystem system_;
    // Shared with the exit callback, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> helperRunning_;
    std::optional<std::string> lastLaunchFailure_;
};

}  // namespace lumeto::linux_platform
