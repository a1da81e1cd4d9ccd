// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui/support/tray_desktop.h"

namespace lumeto::testing {

// A tray program the tray tests drive: Lumeto itself, or the small stand-in that proves the
// harness on its own.
struct TrayProgram {
    std::string name;  // in test and screenshot names
    std::string path;
    std::string toolTip;  // what the icon's tooltip says right after the start
};

inline std::ostream& operator<<(std::ostream& out, const TrayProgram& program) {
    return out << program.name;
}

inline std::string programName(const ::testing::TestParamInfo<TrayProgram>& info) {
    return info.param.name;
}

// The programs under test.
inline std::vector<TrayProgram> trayPrograms() {
    return {{"probe", LUMETO_TRAY_PROBE, "Probe tooltip"},
            {"lumeto", LUMETO_PROGRAM, "Active | System only"}};
}

// Starts `program` on `desktop` with onboarding already completed, so that the first-run
// window stays away.
inline std::unique_ptr<SpawnedProcess> launchSettled(const TrayDesktop& desktop,
                                                     const TrayProgram& program) {
    desktop.writeSetting("onboardingCompleted", PropertyValue(true));
    return desktop.launch(program.path);
}

}  // namespace lumeto::testing
