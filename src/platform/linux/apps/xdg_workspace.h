// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/workspace.h"

namespace lumeto::linux_platform {

// Applications as the freedesktop.org desktop sees them. An application is found by its desktop
// id in the XDG data folders and the Flatpak exports, and its location is the path of its
// .desktop file. The Teams identifiers stand for the Linux Teams clients' desktop ids and,
// when none of those is installed, for Teams installed as a web app from a Chromium-family
// browser (an entry named "Microsoft Teams" that starts the browser with "--app-id=<id>");
// any other identifier is taken as a desktop id itself. Running applications come from /proc:
// the systemd unit a process runs in ("app-<launcher>-<id>-<n>.scope"), its executable or
// argv[0] matching the entry's program, a browser started with the web app's id, or being a
// process we launched. Background launches run the
// entry's Exec line directly (no shell) with the application's own start-minimised flag.
class XdgWorkspace final : public Workspace {
  public:
    struct Options {
        // Folders holding .desktop files, most important first.
        std::vector<std::string> applicationDirectories;
        std::string procRoot = "/proc";
        // Opens URLs; looked up in $PATH.
        std::string urlOpener = "xdg-open";
    };

    // The folders from the XDG variables of this process.
    static Options defaultOptions();

    explicit XdgWorkspace(Options options = defaultOptions());
    // Waits for launches still under way: their completions have run when it returns.
    ~XdgWorkspace() override;
    XdgWorkspace(const XdgWorkspace&) = delete;
    XdgWorkspace& operator=(const XdgWorkspace&) = delete;

    std::optional<std::string> applicationLocation(const std::string& identifier) override;
    std::vector<RunningApplication> runningApplications() override;
    void openApplicationInBackground(const std::string& location,
                                     LaunchCompletion completion) override;
    bool openURL(const std::string& url) override;

    // The desktop ids an identifier stands for, in order of preference.
    static std::vector<std::string> desktopIdsFor(const std::string& identifier);
    // The identifier reported for a desktop id: the first identifier that stands for it, or
    // the desktop id itself.
    static std::string identifierForDesktopId(const std::string& desktopId);
    // The flag that makes the application start without showing its window, if it has one.
    static std::optional<std::string> startMinimisedFlag(const std::string& desktopId);

  private:
    // Processes started by openApplicationInBackground that have not ended yet.
    struct Launched {
        std::mutex mutex;
        std::map<pid_t, std::string> identifiers;
    };

    // The executable names that identify the processes of the mapped applications.
    std::vector<std::pair<std::string, std::string>> programNamesOfMappedApplications() const;

    // A launch's own thread: joined once it has finished (at the next launch) or at the end.
    struct LaunchThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void joinFinishedLaunches();

    Options options_;
    std::shared_ptr<Launched> launched_ = std::make_shared<Launched>();
    std::vector<LaunchThread> launchThreads_;
};

}  // namespace lumeto::linux_platform
