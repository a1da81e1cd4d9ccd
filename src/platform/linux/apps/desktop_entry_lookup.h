// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/apps/desktop_entry.h"

namespace lumeto::linux_platform {

// The variables that decide where applications are installed; empty when unset.
struct XdgDataEnvironment {
    std::optional<std::string> home;
    std::optional<std::string> dataHome;  // XDG_DATA_HOME
    std::optional<std::string> dataDirs;  // XDG_DATA_DIRS

    static XdgDataEnvironment current();
};

// The folders holding .desktop files, most important first: $XDG_DATA_HOME/applications
// (default ~/.local/share), each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share), then
// the user's and the system's Flatpak exports unless already listed. Relative paths in the
// variables are ignored, as the base-directory rules ask.
std::vector<std::string> applicationDirectories(const XdgDataEnvironment& environment);

struct FoundDesktopEntry {
    std::string path;
    DesktopEntry entry;
};

// The desktop id with ".desktop" appended unless it is there already; empty for an id that
// cannot name a file in an applications folder (empty, or holding '/' or NUL).
std::optional<std::string> desktopFileName(std::string_view desktopId);

// The entry an application id ("teams-for-linux" or "teams-for-linux.desktop") resolves to: the
// first folder that holds it wins ("a-b.desktop" also matches "a/b.desktop"). That entry hides
// the id when it is Hidden=true, not of Type=Application, or its TryExec program is missing;
// a file that does not parse is passed over.
std::optional<FoundDesktopEntry> findDesktopEntry(const std::vector<std::string>& directories,
                                                  std::string_view desktopId);

// The desktop id of an entry file: its path below one of the folders with '/' turned into
// '-', or else its file name; without ".desktop".
std::string desktopIdForPath(const std::vector<std::string>& directories, const std::string& path);

// Whether the program (a path, or a name looked up in $PATH) exists and is executable.
bool isExecutableProgram(const std::string& program);

}  // namespace lumeto::linux_platform
