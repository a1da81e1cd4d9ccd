// SPDX-License-Identifier: MIT
#include "ui/qt/windows/system_facts.h"

#include <sys/utsname.h>

#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <utility>

namespace lumeto::ui {

// Gathers the kernel's names, the screen's size and the build's version when the source is called,
// not when it is made, and leaves a fact empty when the system gives none.
std::optional<DebugSystemFacts::ScreenSize> primaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    const QRect frame = screen->geometry();
    return DebugSystemFacts::ScreenSize{static_cast<double>(frame.width()),
                                        static_cast<double>(frame.height())};
}

// The version moves into the closure, so the source can outlive its caller and run repeatedly.
DebugInfoModel::SystemFactsSource linuxSystemFactsSource(BuildVersion version) {
    return [version = std::move(version)] {
        utsname names{};
        std::string kernelName;
        std::string kernelRelease;
        // On failure both names stay empty and are passed on so.
        if (uname(&names) == 0) {
            kernelName = names.sysname;
            kernelRelease = names.release;
        }
        return linuxSystemFacts(kernelName, kernelRelease, primaryScreenSize(), version);
    };
}

}  // namespace lumeto::ui
