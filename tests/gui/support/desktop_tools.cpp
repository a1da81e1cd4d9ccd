// SPDX-License-Identifier: MIT
#include "gui/support/desktop_tools.h"

#include <sys/wait.h>

#include <QCoreApplication>
#include <thread>

#include "support/integration/spawned_process.h"

namespace lumeto::testing {

// Runs command-line tools as child processes on a chosen X display and turns what they print into
// window ids, geometry and titles. Each XDoTool method goes through runTool, which reads the
// output to its end before it waits for the exit status. The display name is the only state, so
// every call starts a new process and nothing is remembered between calls. A tool that fails shows
// up as an empty list, an empty string, nullopt or false.
ToolOutput runTool(const std::vector<std::string>& argv, const std::string& display,
                   int timeoutMs) {
    SpawnedProcess::Options options;
    options.captureStdout = true;
    options.environment["DISPLAY"] = display;
    SpawnedProcess tool(argv, options);
    ToolOutput output;
    // Every tool used here prints short, non-empty lines; an empty read is the end.
    for (std::string line = tool.readStdoutLine(timeoutMs); !line.empty();
         line = tool.readStdoutLine(timeoutMs)) {
        // The time limit holds for each read and again for the wait below, so a slow tool that
        // prints several lines may take longer than `timeoutMs` in all.
        output.lines.push_back(line);
    }
    const int status = tool.waitForExit(timeoutMs);
    // The status is in the form wait() gives, so it must be unpacked: a raw 256 means exit code 1.
    // After a timeout or a signal `exitCode` keeps its -1.
    if (status != -1 && WIFEXITED(status)) {
        output.exitCode = WEXITSTATUS(status);
    }
    return output;
}

// The flag goes before the criteria, giving for example: xdotool search --onlyvisible --name
// pattern.
std::vector<unsigned long> XDoTool::search(const std::vector<std::string>& criteria,
                                           bool includeHidden) const {
    std::vector<std::string> argv{"xdotool", "search"};
    if (!includeHidden) {
        argv.emplace_back("--onlyvisible");
    }
    argv.insert(argv.end(), criteria.begin(), criteria.end());
    std::vector<unsigned long> windows;
    // The exit code is not looked at, so no match and a failed run both give an empty list. The
    // loop keeps the temporary ToolOutput alive while its lines are read.
    for (const auto& line : runTool(argv, display_).lines) {
        try {
            windows.push_back(std::stoul(line));
        } catch (const std::exception&) {
            // xdotool also reports trouble on standard output; no window in that line.
        }
    }
    return windows;
}

std::vector<unsigned long> XDoTool::windowsNamed(const std::string& pattern,
                                                 bool includeHidden) const {
    return search({"--name", pattern}, includeHidden);
}

std::vector<unsigned long> XDoTool::windowsOfClass(const std::string& pattern,
                                                   bool includeHidden) const {
    return search({"--class", pattern}, includeHidden);
}

// Reads the KEY=value lines of "--shell" in whatever order they come; lines without an equals sign
// and other keys, such as WINDOW or SCREEN, are passed over.
std::optional<WindowGeometry> XDoTool::geometry(unsigned long window) const {
    const auto output =
        runTool({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, display_);
    if (output.exitCode != 0) {
        return std::nullopt;
    }
    WindowGeometry geometry;
    int found = 0;
    for (const auto& line : output.lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        int* field = key == "X"        ? &geometry.x
                     : key == "Y"      ? &geometry.y
                     : key == "WIDTH"  ? &geometry.width
                     : key == "HEIGHT" ? &geometry.height
                                       : nullptr;
        if (field != nullptr) {
            *field = std::stoi(value);
            ++found;
        }
    }
    // All four values must have been seen; otherwise a missing one would pass for a real 0.
    if (found != 4) {
        return std::nullopt;
    }
    return geometry;
}

std::string XDoTool::title(unsigned long window) const {
    const auto output = runTool({"xdotool", "getwindowname", std::to_string(window)}, display_);
    // An empty string can mean an untitled window as well as a failed call.
    return output.lines.empty() ? std::string() : output.lines.front();
}

bool XDoTool::clickAt(int x, int y, int button) const {
    // The move and the click travel in order on one connection, so the click lands at
    // (x, y); "--sync" would wait for a motion that never comes when the pointer is there.
    const auto output = runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
                                 "click", std::to_string(button)},
                                display_);
    // True says that xdotool ended well, not that a window reacted to the click.
    return output.exitCode == 0;
}

bool XDoTool::moveTo(int x, int y) const {
    return runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, display_)
               .exitCode == 0;
}

}  // namespace lumeto::testing
