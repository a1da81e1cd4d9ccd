// SPDX-License-Identifier: MIT
#pragma once

#include "ui/menubar/about_text.h"

class QMessageBox;
class QWidget;

namespace lumeto::ui {

// The About box: Lumeto's icon, its name, the version line and what it does, and one "OK"
// button. Built but not shown; the caller owns it.
QMessageBox* makeAboutBox(const BuildVersion& version, QWidget* parent = nullptr);

// Shows the About box and waits until it is dismissed.
void showAboutBox(const BuildVersion& version, QWidget* parent = nullptr);

}  // namespace lumeto::ui
