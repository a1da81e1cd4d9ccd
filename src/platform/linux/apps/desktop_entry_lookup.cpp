// SPDX-License-Identifier: MIT
#include "platform/linux/apps/desktop_entry_lookup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace lumeto::linux_platform {

namespace {

// Maps a desktop id to the .desktop file that defines it, and a file path back to an id.
// XdgDataEnvironment::current captures the environment, applicationDirectories turns that into an
// ordered folder list, and findDesktopEntry walks the list front to back, so the order decides
// which of several files with one id wins. The code here keeps no state between calls; paths are
// checked on disk again each time.
constexpr std::string_view kSuffix = ".desktop";

// A variable set to the empty string counts as unset, so callers' defaults cover both cases.
std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// Makes "/usr/share/" and "/usr/share" compare equal when duplicates are dropped later. The size
// check keeps the root "/" from becoming empty.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Empty parts are kept: "/a::/b" gives "/a", "" and "/b", and an empty list gives one empty part.
// Callers have to skip them.
std::vector<std::string> splitPaths(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto colon = list.find(':', start);
        const auto end = colon == std::string::npos ? list.size() : colon;
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The file for `name` in `directory`, where each '-' of the name may also stand for a
// subfolder.
std::optional<std::string> resolveInDirectory(const std::string& directory, std::string_view name) {
    // The literal file name is tried before any subfolder, so "a-b.desktop" wins over
    // "a/b.desktop" in the same folder.
    const std::string direct = directory + "/" + std::string(name);
    if (isRegularFile(direct)) {
        return direct;
    }
    // For "a-b-c.desktop" this tries "b-c.desktop" in a/, where the recursion may go on to
    // a/b/c.desktop, and then "c.desktop" in a-b/. Each level passes on a shorter name, so the
    // recursion ends.
    for (auto dash = name.find('-'); dash != std::string_view::npos;
         dash = name.find('-', dash + 1)) {
        const std::string subfolder = directory + "/" + std::string(name.substr(0, dash));
        // A dash in first place would leave an empty subfolder name, which is the folder itself.
        // Checking that the subfolder exists cuts off the search below it early.
        if (dash == 0 || !isDirectory(subfolder)) {
            continue;
        }
        if (auto found = resolveInDirectory(subfolder, name.substr(dash + 1))) {
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace

XdgDataEnvironment XdgDataEnvironment::current() {
    XdgDataEnvironment environment{environmentValue("HOME"), environmentValue("XDG_DATA_HOME"),
                                   environmentValue("XDG_DATA_DIRS")};
    if (!environment.home) {
        // getpwuid returns storage that a later call may overwrite, so the home path is copied
        // into a string at once.
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
            environment.home = std::string(user->pw_dir);
        }
    }
    return environment;
}

std::vector<std::string> applicationDirectories(const XdgDataEnvironment& environment) {
    std::optional<std::string> dataHome;
    // A relative XDG_DATA_HOME is treated like an unset one and falls back to the home folder. If
    // neither is absolute, dataHome stays empty and no per-user folder is listed.
    if (environment.dataHome && isAbsolute(*environment.dataHome)) {
        dataHome = withoutTrailingSlashes(*environment.dataHome);
    } else if (environment.home && isAbsolute(*environment.home)) {
        dataHome = withoutTrailingSlashes(*environment.home) + "/.local/share";
    }

    std::vector<std::string> dataDirs;
    if (environment.dataDirs) {
        for (const std::string& part : splitPaths(*environment.dataDirs)) {
            if (isAbsolute(part)) {
                dataDirs.push_back(withoutTrailingSlashes(part));
            }
        }
    }
    // The defaults also apply when the variable is set but holds no absolute path.
    if (dataDirs.empty()) {
        dataDirs = {"/usr/local/share", "/usr/share"};
    }

    std::vector<std::string> bases;
    // Keeps the first occurrence only, so a folder listed twice stays at its more important
    // position.
    auto add = [&bases](const std::string& base) {
        if (std::find(bases.begin(), bases.end(), base) == bases.end()) {
            bases.push_back(base);
        }
    };
    if (dataHome) {
        add(*dataHome);
    }
    for (const std::string& dir : dataDirs) {
        add(dir);
    }
    // Flatpak keeps the user's installation below the data home.
    if (dataHome) {
        add(*dataHome + "/flatpak/exports/share");
    }
    add("/var/lib/flatpak/exports/share");

    std::vector<std::string> directories;
    directories.reserve(bases.size());
    for (const std::string& base : bases) {
        // The root is handled apart, since appending to it would give "//applications".
        directories.push_back(base == "/" ? "/applications" : base + "/applications");
    }
    return directories;
}

std::optional<std::string> desktopFileName(std::string_view desktopId) {
    if (desktopId.empty() || desktopId.find('/') != std::string_view::npos ||
        desktopId.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string name(desktopId);
    // The name must be longer than the suffix, so an id of just ".desktop" gets the suffix
    // appended as well.
    const bool hasSuffix =
        name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(),
                                                     kSuffix.data(), kSuffix.size()) == 0;
    if (!hasSuffix) {
        name += kSuffix;
    }
    return name;
}

std::optional<FoundDesktopEntry> findDesktopEntry(const std::vector<std::string>& directories,
                                                  std::string_view desktopId) {
    const auto fileName = desktopFileName(desktopId);
    if (!fileName) {
        return std::nullopt;
    }
    for (const std::string& directory : directories) {
        auto path = resolveInDirectory(directory, *fileName);
        if (!path) {
            continue;
        }
        auto entry = readDesktopEntry(*path);
        // An entry that cannot be read or parsed does not hide the id; the next folder gets its
        // turn.
        if (!entry) {
            continue;
        }
        // The first readable entry decides, also when it says the application is gone.
        if (entry->boolean("Hidden").value_or(false) || entry->string("Type") != "Application") {
            // A missing Type compares unequal to "Application" and ends up here too. Returning
            // instead of continuing lets an entry in an earlier folder mask a later one.
            return std::nullopt;
        }
        // An absent or empty TryExec sets no condition.
        if (const auto tryExec = entry->string("TryExec");
            tryExec && !tryExec->empty() && !isExecutableProgram(*tryExec)) {
            return std::nullopt;
        }
        return FoundDesktopEntry{std::move(*path), std::move(*entry)};
    }
    return std::nullopt;
}

std::string desktopIdForPath(const std::vector<std::string>& directories, const std::string& path) {
    std::string relative;
    for (const std::string& directory : directories) {
        // The slash keeps "/usr/share/applications" from matching a path in
        // "/usr/share/applications-old". With it, "/usr/share/applications/kde/foo.desktop"
        // becomes "kde-foo".
        const std::string prefix = directory + "/";
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
            relative = path.substr(prefix.size());
            std::replace(relative.begin(), relative.end(), '/', '-');
            break;
        }
    }
    // Reached when the path lies below none of the folders; only the part after the last slash is
    // used.
    if (relative.empty()) {
        const auto slash = path.find_last_of('/');
        relative = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    if (relative.size() > kSuffix.size() &&
        relative.compare(relative.size() - kSuffix.size(), kSuffix.size(), kSuffix.data(),
                         kSuffix.size()) == 0) {
        relative.resize(relative.size() - kSuffix.size());
    }
    return relative;
}

bool isExecutableProgram(const std::string& program) {
    if (program.empty()) {
        return false;
    }
    // Directories can carry execute permission too, so the regular file check is needed besides
    // access.
    auto executable = [](const std::string& path) {
        return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
    };
    // A program holding a slash is never looked up in PATH; a relative one is taken from the
    // current directory.
    if (program.find('/') != std::string::npos) {
        return executable(program);
    }
    const std::string searchPath =
        environmentValue("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (const std::string& dir : splitPaths(searchPath)) {
        // Empty PATH parts are skipped, so they do not stand for the current directory here.
        if (!dir.empty() && executable(dir + "/" + program)) {
            return true;
        }
    }
    return false;
}

}  // namespace lumeto::linux_platform
