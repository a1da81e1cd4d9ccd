// SPDX-License-Identifier: MIT
#pragma once

#include "ui/menubar/status_item_model.h"

class QWidget;

namespace lumeto::ui {

// Makes `window` a top-level window as the setup says: its title, its size (fixed unless it may
// be resized) and the buttons of its title bar, with Lumeto's icon. Closing it hides it; whether it
// is then deleted is up to its owner.
void applyWindowSetup(QWidget& window, const WindowSetup& setup);

// Moves `window` to the middle of the screen under the pointer (else the primary screen).
void centreOnPointerScreen(QWidget& window);

}  // namespace lumeto::ui
