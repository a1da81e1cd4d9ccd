// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "ui/debug/debug_info_model.h"
#include "ui/menubar/about_text.h"

namespace lumeto::ui {

// The primary screen's size in logical pixels, or nothing without a screen.
std::optional<DebugSystemFacts::ScreenSize> primaryScreenSize();

// The debug window's facts about this system, read anew at each call (once per showing): the
// kernel's name and release from uname, the primary screen and the build's version.
DebugInfoModel::SystemFactsSource linuxSystemFactsSource(BuildVersion version);

}  // namespace lumeto::ui
