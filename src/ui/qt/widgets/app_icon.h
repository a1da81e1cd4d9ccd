// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace lumeto::ui {

// Lumeto's own icon, as the panel header and the first-run window show it: the desktop theme's
// "org.lumeto.Lumeto" when one is installed, else the open eye in white on a rounded square of
// the accent blue, drawn at 16 to 256 pixels.
QIcon applicationIcon();

// Makes that icon the one each window made from now on carries (the task bar and the window
// switcher show it). Every window of Lumeto's calls this as it is made: start-up, which makes
// only the tray icon, neither looks the icon up in the theme nor draws it.
void useApplicationIconForWindows();

}  // namespace lumeto::ui
