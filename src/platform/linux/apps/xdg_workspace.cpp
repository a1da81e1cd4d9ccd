// SPDX-License-Identifier: MIT
#include "platform/linux/apps/xdg_workspace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "platform/linux/apps/app_process_scan.h"
#include "platform/linux/apps/desktop_entry.h"
#include "platform/linux/apps/desktop_entry_lookup.h"
#include "platform/linux/apps/detached_spawn.h"
#include "platform/linux/apps/web_app_entries.h"

namespace lumeto::linux_platform {

namespace {

// The Teams identifiers and the desktop ids of the Linux clients they stand for: the community
// client (packaged, then its Flatpak), then Microsoft's discontinued client.
const std::vector<std::string>& teamsDesktopIds() {
    // applicationLocation searches in this order and programNamesOfMappedApplications walks it
    // too, so with both "teams-for-linux" and "teams" installed the location is that of
    // "teams-for-linux". The list is built on the first call and lives until the process ends, so
    // the returned reference stays valid.
    static const std::vector<std::string> ids = {
        "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux", "teams"};
    return ids;
}

// Both are accepted as input, but only the first is ever reported: moving another identifier to
// the front changes what runningApplications and finished launches call Teams.
constexpr std::array<std::string_view, 2> kTeamsIdentifiers = {"com.microsoft.teams2",
                                                               "com.microsoft.teams"};

// The name browsers give the entry of Teams installed as a web app.
constexpr std::string_view kTeamsWebAppName = "Microsoft Teams";

bool isTeamsIdentifier(const std::string& identifier) {
    return std::find(kTeamsIdentifiers.begin(), kTeamsIdentifiers.end(), identifier) !=
           kTeamsIdentifiers.end();
}

struct MinimisedFlag {
    std::string_view desktopId;
    std::string_view flag;
};
// Desktop ids are compared whole. "teams" has no row, so its Exec line is run without an added
// flag.
constexpr std::array<MinimisedFlag, 2> kMinimisedFlags = {{
    {"teams-for-linux", "--minimized"},
    {"com.github.IsmaelMartinez.teams_for_linux", "--minimized"},
}};

// Programs that start other programs: their name says nothing about which application runs.
constexpr std::array<std::string_view, 9> kLaunchers = {
    "env", "sh", "bash", "dash", "zsh", "flatpak", "snap", "xdg-open", "gtk-launch"};

// "/usr/bin/env" gives "env"; a name without a slash comes back as it is, and a path ending in a
// slash gives an empty string.
std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the program an Exec line runs, looking through "env NAME=value ... program".
std::string programName(const std::vector<std::string>& arguments) {
    std::size_t index = 0;
    // front() needs at least one argument, so callers must not pass an empty list.
    if (fileName(arguments.front()) == "env") {
        ++index;
        while (index < arguments.size()) {
            const std::string& argument = arguments[index];
            if (argument == "-u" || argument == "--unset") {
                // The variable's name is an argument of its own and is skipped with the option.
                // For {"env", "-u", "FOO", "BAR=1", "/opt/x/teams"} the index goes 1, 3, 4 and the
                // result is "teams". With "-u" as the last argument the index passes the end,
                // which the check at the return covers.
                index += 2;
            } else if (argument.empty() || argument.front() == '-' ||
                       argument.find('=') != std::string::npos) {
                ++index;
            } else {
                break;
            }
        }
    }
    return index < arguments.size() ? fileName(arguments[index]) : std::string();
}

// What a launch thread needs to start the program, and the two ids it reports afterwards.
struct Launch {
    std::vector<std::string> arguments;
    std::optional<std::string> workingDirectory;
    std::string identifier;
    std::string desktopId;
};

// Turns a .desktop file into a Launch, or into the text of the error that
// openApplicationInBackground passes to its completion. It runs on the launch thread, so it works
// from its parameters and static functions and touches no XdgWorkspace object.
std::variant<Launch, std::string> prepareLaunch(const std::string& location,
                                                const std::vector<std::string>& directories) {
    const auto entry = readDesktopEntry(location);
    if (!entry) {
        return "Failed to read the desktop entry " + location;
    }
    const auto exec = entry->string("Exec");
    if (!exec) {
        return "Failed to find an Exec line in " + location;
    }
    auto parsed = parseExecLine(*exec);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        return "Failed to parse the Exec line of " + location + ": " + *error;
    }
    Launch launch;
    launch.arguments = std::move(std::get<std::vector<std::string>>(parsed));
    const std::string desktopId = desktopIdForPath(directories, location);
    // The flag is appended only when the Exec line doesn't hold it yet, so an entry that already
    // starts minimised doesn't get it twice.
    if (const auto flag = XdgWorkspace::startMinimisedFlag(desktopId);
        flag && std::find(launch.arguments.begin(), launch.arguments.end(), *flag) ==
                    launch.arguments.end()) {
        launch.arguments.push_back(*flag);
    }
    // An empty Path counts as none, which leaves the working directory unset.
    if (auto path = entry->string("Path"); path && !path->empty()) {
        launch.workingDirectory = std::move(path);
    }
    // A Teams web app stands for Teams as the native clients do.
    launch.identifier = webAppIdOf(*entry, kTeamsWebAppName)
                            ? std::string(kTeamsIdentifiers.front())
                            : XdgWorkspace::identifierForDesktopId(desktopId);
    // The desktop id stays unmapped: for the entry "teams" the identifier is
    // "com.microsoft.teams2" while this remains "teams".
    launch.desktopId = desktopId;
    return launch;
}

}  // namespace

XdgWorkspace::Options XdgWorkspace::defaultOptions() {
    Options options;
    options.applicationDirectories = applicationDirectories(XdgDataEnvironment::current());
    return options;
}

XdgWorkspace::XdgWorkspace(Options options) : options_(std::move(options)) {}

// An identifier that isn't mapped gives a list of one, so applicationLocation can loop over the
// result without a special case.
std::vector<std::string> XdgWorkspace::desktopIdsFor(const std::string& identifier) {
    if (isTeamsIdentifier(identifier)) {
        return teamsDesktopIds();
    }
    return {identifier};
}

// This doesn't undo desktopIdsFor in every case: "com.microsoft.teams" leads to "teams", which
// leads back to "com.microsoft.teams2". Code that compares identifiers has to allow for that.
std::string XdgWorkspace::identifierForDesktopId(const std::string& desktopId) {
    const auto& teams = teamsDesktopIds();
    if (std::find(teams.begin(), teams.end(), desktopId) != teams.end()) {
        return std::string(kTeamsIdentifiers.front());
    }
    return desktopId;
}

std::optional<std::string> XdgWorkspace::startMinimisedFlag(const std::string& desktopId) {
    for (const MinimisedFlag& entry : kMinimisedFlags) {
        if (entry.desktopId == desktopId) {
            return std::string(entry.flag);
        }
    }
    return std::nullopt;
}

// The folders are searched anew on each call, so an application installed or removed meanwhile is
// noticed. The first desktop id with an entry wins, and web apps are looked at only after every
// native id has failed.
std::optional<std::string> XdgWorkspace::applicationLocation(const std::string& identifier) {
    for (const std::string& desktopId : desktopIdsFor(identifier)) {
        if (auto found = findDesktopEntry(options_.applicationDirectories, desktopId)) {
            return std::move(found->path);
        }
    }
    // Without a native client, Teams installed from a browser.
    if (isTeamsIdentifier(identifier)) {
        auto webApps = findWebApps(options_.applicationDirectories, kTeamsWebAppName);
        if (!webApps.empty()) {
            return std::move(webApps.front().path);
        }
    }
    return std::nullopt;
}

// Gives pairs of identifier and program name for runningApplications to match against processes.
// An entry that is absent, has no usable Exec line or names no telling program is skipped, so the
// list may be empty. Two installed clients give two pairs with the same identifier.
std::vector<std::pair<std::string, std::string>> XdgWorkspace::programNamesOfMappedApplications()
    const {
    std::vector<std::pair<std::string, std::string>> names;
    for (const std::string& desktopId : teamsDesktopIds()) {
        const auto found = findDesktopEntry(options_.applicationDirectories, desktopId);
        if (!found || found->entry.values.count("X-Flatpak") != 0) {
            continue;  // Flatpak apps are recognised by their scope only
        }
        const auto exec = found->entry.string("Exec");
        if (!exec) {
            continue;
        }
        const auto parsed = parseExecLine(*exec);
        const auto* arguments = std::get_if<std::vector<std::string>>(&parsed);
        if (arguments == nullptr) {
            continue;
        }
        std::string name = programName(*arguments);
        // A launcher's name would match unrelated processes: with "bash" in the list, any open
        // shell would count as Teams.
        if (name.empty() ||
            std::find(kLaunchers.begin(), kLaunchers.end(), name) != kLaunchers.end()) {
            continue;
        }
        names.emplace_back(identifierForDesktopId(desktopId), std::move(name));
    }
    return names;
}

// Collects what can identify an application (program names, web apps, our own launches), then
// scans the processes once and tests each against all of it. One process may match in several
// ways; note() merges the matches into one entry per identifier.
std::vector<RunningApplication> XdgWorkspace::runningApplications() {
    const auto programs = programNamesOfMappedApplications();
    const auto webApps = findWebApps(options_.applicationDirectories, kTeamsWebAppName);
    const std::string teams(kTeamsIdentifiers.front());
    std::map<pid_t, std::string> launched;
    {
        // Copied so that the mutex isn't held during the process scan, since launch threads and
        // the reaping callbacks need it too.
        std::lock_guard lock(launched_->mutex);
        launched = launched_->identifiers;
    }

    // One entry per application, running while any of its processes is.
    std::vector<std::string> order;
    // The map sorts by identifier, so `order` separately keeps the sequence in which applications
    // were first seen.
    std::map<std::string, bool> alive;
    auto note = [&](const std::string& identifier, bool terminated) {
        // emplace leaves an existing value alone. A terminated process followed by a living one
        // turns false into true, and a later terminated one can't turn it back.
        auto [it, inserted] = alive.emplace(identifier, !terminated);
        if (inserted) {
            order.push_back(identifier);
        } else {
            it->second = it->second || !terminated;
        }
    };
    for (const ProcessInfo& process : scanProcesses(options_.procRoot, ::getuid())) {
        const bool terminated = isTerminated(process);
        for (const std::string& id : process.unitApplicationIds) {
            // Checked before the mapping because identifierForDesktopId knows only the native
            // clients: it would return a web app's desktop id unchanged and Teams would be listed
            // under it.
            const bool webApp =
                std::any_of(webApps.begin(), webApps.end(),
                            [&](const WebAppEntry& app) { return app.desktopId == id; });
            note(webApp ? teams : identifierForDesktopId(id), terminated);
        }
        // A browser started with the web app's id runs that app.
        if (const auto appId = webAppIdOf(process.arguments);
            appId && std::any_of(webApps.begin(), webApps.end(),
                                 [&](const WebAppEntry& app) { return app.appId == *appId; })) {
            note(teams, terminated);
        }
        for (const auto& [identifier, name] : programs) {
            // Either name is enough, since a process can carry an argv[0] that differs from its
            // executable file.
            if (process.executableName == name || process.argv0Name == name) {
                note(identifier, terminated);
            }
        }
        // Matches only the process we started, not its children, and works even when neither its
        // unit nor its name tells the application.
        if (const auto found = launched.find(process.pid); found != launched.end()) {
            note(found->second, terminated);
        }
    }

    std::vector<RunningApplication> applications;
    applications.reserve(order.size());
    for (const std::string& identifier : order) {
        // Each identifier in `order` was put in `alive` at the same time, so the lookup adds
        // nothing. The value is inverted: true here means that all matching processes are
        // terminated.
        applications.push_back(RunningApplication{identifier, !alive[identifier]});
    }
    return applications;
}

// Returns without waiting for the launch. The completion runs on the launch thread, or on the
// calling thread when no thread could be started, so it must cope with both.
void XdgWorkspace::openApplicationInBackground(const std::string& location,
                                               LaunchCompletion completion) {
    // Captures copies and a share of launched_ instead of `this`: the reaping callback can run
    // long after the workspace is destroyed, as the started program may outlive it.
    auto work = [location, completion, directories = options_.applicationDirectories,
                 launched = launched_] {
        auto prepared = prepareLaunch(location, directories);
        if (auto* error = std::get_if<std::string>(&prepared)) {
            completion(std::nullopt, std::move(*error));
            return;
        }
        Launch& launch = std::get<Launch>(prepared);
        const auto started = spawnDetached(launch.arguments, launch.workingDirectory);
        if (const auto* error = std::get_if<std::string>(&started)) {
            completion(std::nullopt, *error);
            return;
        }
        const pid_t pid = std::get<pid_t>(started);
        {
            std::lock_guard lock(launched->mutex);
            // Recorded before reaping is set up. The other way round, a program that ends at once
            // could be erased before it was added, and its pid would stay in the map for a later,
            // unrelated process to match.
            launched->identifiers[pid] = launch.identifier;
        }
        reapInBackground(pid, [launched, pid] {
            std::lock_guard lock(launched->mutex);
            launched->identifiers.erase(pid);
        });
        // Called with the mutex released, so a completion may call runningApplications without a
        // deadlock.
        completion(LaunchedApplication{launch.identifier, launch.desktopId}, std::nullopt);
    };
    joinFinishedLaunches();
    // Shared by the thread and its list entry, because the entry moves when the vector grows or
    // shrinks while the thread still has to reach the flag.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
        launchThreads_.push_back(LaunchThread{std::thread([work = std::move(work), finished] {
                                                  work();
                                                  // Set after the completion has returned, so joining
                                                  // a finished launch waits for no more than the
                                                  // thread's exit.
                                                  finished->store(true);
                                              }),
                                              finished});
    } catch (const std::system_error& error) {
        completion(std::nullopt, std::string("Failed to start a launch thread: ") + error.what());
    }
}

// Keeps the list from growing with each launch and doesn't block on launches under way.
// launchThreads_ has no lock, so launches must be requested from one thread at a time.
void XdgWorkspace::joinFinishedLaunches() {
    std::erase_if(launchThreads_, [](LaunchThread& launch) {
        if (!launch.finished->load()) {
            return false;
        }
        // Needed before the entry goes: destroying or overwriting a std::thread that is still
        // joinable ends the program.
        launch.thread.join();
        return true;
    });
}

// Entries still in the list haven't been joined, so each can be joined here. A completion must not
// destroy the workspace, as its thread would then join itself.
XdgWorkspace::~XdgWorkspace() {
    for (LaunchThread& launch : launchThreads_) {
        launch.thread.join();
    }
}

// True means that the opener was started, not that it managed to open the URL.
bool XdgWorkspace::openURL(const std::string& url) {
    // A URL starting with '-' would be read as an option of the opener.
    if (url.empty() || url.front() == '-') {
        return false;
    }
    const auto started = spawnDetached({options_.urlOpener, url});
    if (const auto* pid = std::get_if<pid_t>(&started)) {
        // Nothing is recorded for the opener, but it still has to be waited for, or it would
        // remain as a zombie after it ends.
        reapInBackground(*pid);
        return true;
    }
    return false;
}

}  // namespace lumeto::linux_platform
