// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace lumeto::ui {

// Lumeto's own icon, as the panel header and the first-run window show it: the desktop theme's
// "org.lumeto.Lumeto" when one is installed, else the open eye in white on a rounded square of
// the accent blue, drawn at 16 to 256 pixels.
QIcon applicationIcon();

}  // namespace lumeto::ui
