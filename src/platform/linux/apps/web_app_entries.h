// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/apps/desktop_entry.h"

namespace lumeto::linux_platform {

// A site installed as an application by a Chromium-family browser (Chromium, Chrome, Edge and
// their Flatpaks): the browser writes a desktop entry, e.g. "chrome-<app id>-Default.desktop",
// whose Exec line starts the browser with "--app-id=<app id>".
struct WebAppEntry {
    std::string desktopId;  // "chrome-cifhbcnohmdccbgoicgdjpfamggdegmo-Default"
    std::string path;       // of the .desktop file
    std::string appId;      // the browser's id of the site: 32 letters a to p
};

// Whether the text has the form of a Chromium extension or app id.
bool isChromiumAppId(std::string_view text);

// The app id an argument list starts a web app with ("--app-id=<id>" or "--app-id <id>").
std::optional<std::string> webAppIdOf(const std::vector<std::string>& arguments);

// The web app an entry starts, when it is one named exactly `name`.
std::optional<std::string> webAppIdOf(const DesktopEntry& entry, std::string_view name);

// The installed web apps named exactly `name`, most important folder first and by file name
// within a folder. Only files whose name holds an app id are read; each is looked up by its
// desktop id, so an entry hidden by an earlier folder (Hidden=true, a missing TryExec) is left
// out as for any other application.
std::vector<WebAppEntry> findWebApps(const std::vector<std::string>& directories,
                                     std::string_view name);

}  // namespace lumeto::linux_platform
