// SPDX-License-Identifier: MIT
#include "gui/support/screen_grab.h"

#include <filesystem>
#include <vector>

namespace lumeto::testing {

// Takes pictures of an X display with the separate grab tool and judges whether anything was
// drawn. grabWhenDrawn repeats grabScreen and isBlank on the same file until a picture has content
// or time runs out.
std::string grabScreen(const std::string& display, const std::string& name,
                       std::optional<WindowGeometry> area) {
    const std::string path = screenshotPath(QString::fromStdString(name + ".png")).toStdString();
    std::vector<std::string> argv{LUMETO_GRAB_SCREEN, path};
    if (area) {
        for (const int value : {area->x, area->y, area->width, area->height}) {
            argv.push_back(std::to_string(value));
        }
    }
    // The old picture goes first, so the check for the file below cannot be met by one from an
    // earlier run.
    std::filesystem::remove(path);
    if (runTool(argv, display).exitCode != 0 || !std::filesystem::exists(path)) {
        return {};
    }
    return path;
}

bool isBlank(const QImage& image) {
    if (image.isNull()) {
        return true;
    }
    // One differing pixel is enough to stop; only a blank picture is read to its end.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

std::string grabWhenDrawn(const std::string& display, const std::string& name,
                          std::optional<WindowGeometry> area, std::chrono::milliseconds limit) {
    std::string path;
    waitUntilWithEvents(
        [&] {
            // Each try replaces the path, so after a timeout the result may still name a blank
            // picture.
            path = grabScreen(display, name, area);
            return !path.empty() && !isBlank(QImage(QString::fromStdString(path)));
        },
        limit);
    return path;
}

}  // namespace lumeto::testing
