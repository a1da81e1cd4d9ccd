// SPDX-License-Identifier: MIT
#include "platform/linux/apps/web_app_entries.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <variant>

#include "platform/linux/apps/desktop_entry_lookup.h"

namespace lumeto::linux_platform {

namespace {

// Finds the installed entries that launch a web app of a given name. findWebApps first picks
// candidates by file name alone, which avoids parsing unrelated entries, then resolves each id
// through findDesktopEntry and checks its Name and Exec. The app id returned comes from the
// command line, not from the file name.
constexpr std::string_view kAppIdOption = "--app-id";
constexpr std::string_view kSuffix = ".desktop";
constexpr std::size_t kAppIdLength = 32;

// Whether one of the file name's dash-separated parts is an app id.
bool nameHoldsAppId(std::string_view fileName) {
    std::size_t start = 0;
    while (start <= fileName.size()) {
        // Splitting at dots as well separates an id at the end of the name from ".desktop".
        const auto dash = fileName.find_first_of("-.", start);
        const auto end = dash == std::string_view::npos ? fileName.size() : dash;
        if (isChromiumAppId(fileName.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::vector<std::string> desktopFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    // The pointer closes the directory on every way out; closedir is not called when opendir
    // failed.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name(item->d_name);
        if (name.size() > kSuffix.size() && name.substr(name.size() - kSuffix.size()) == kSuffix &&
            nameHoldsAppId(name)) {
            names.emplace_back(name);
        }
    }
    // readdir gives no fixed order; sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool isChromiumAppId(std::string_view text) {
    return text.size() == kAppIdLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

// Accepts "--app-id X" and "--app-id=X". A value that is not an app id does not end the search, so
// a later valid option still counts.
std::optional<std::string> webAppIdOf(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view value;
        if (argument == kAppIdOption && i + 1 < arguments.size()) {
            value = arguments[i + 1];
        } else if (argument.size() > kAppIdOption.size() &&
                   argument.substr(0, kAppIdOption.size()) == kAppIdOption &&
                   argument[kAppIdOption.size()] == '=') {
            value = argument.substr(kAppIdOption.size() + 1);
        } else {
            continue;
        }
        if (isChromiumAppId(value)) {
            return std::string(value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> webAppIdOf(const DesktopEntry& entry, std::string_view name) {
    // The comparison is exact and case-sensitive, against the unlocalised name. A missing Name
    // never matches, not even an empty one.
    if (entry.string("Name") != name) {
        return std::nullopt;
    }
    const auto exec = entry.string("Exec");
    if (!exec) {
        return std::nullopt;
    }
    const auto parsed = parseExecLine(*exec);
    // A malformed Exec leaves the error text in the variant; get_if then yields null and the entry
    // counts as no web app.
    const auto* arguments = std::get_if<std::vector<std::string>>(&parsed);
    return arguments != nullptr ? webAppIdOf(*arguments) : std::nullopt;
}

std::vector<WebAppEntry> findWebApps(const std::vector<std::string>& directories,
                                     std::string_view name) {
    std::vector<WebAppEntry> found;
    std::vector<std::string> seen;
    for (const std::string& directory : directories) {
        for (const std::string& file : desktopFilesIn(directory)) {
            const std::string desktopId = file.substr(0, file.size() - kSuffix.size());
            if (std::find(seen.begin(), seen.end(), desktopId) != seen.end()) {
                continue;
            }
            // Recorded before the lookup, so an id that is hidden or does not match is not tried
            // again for a later folder.
            seen.push_back(desktopId);
            // The lookup gets the full folder list, not just this folder, so the usual precedence
            // decides which file stands for the id. The resulting path may therefore differ from
            // the file listed here.
            auto entry = findDesktopEntry(directories, desktopId);
            if (!entry) {
                continue;
            }
            if (auto appId = webAppIdOf(entry->entry, name)) {
                found.push_back(WebAppEntry{desktopId, std::move(entry->path), std::move(*appId)});
            }
        }
    }
    return found;
}

}  // namespace lumeto::linux_platform
