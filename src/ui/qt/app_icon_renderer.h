// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace lumeto::ui {

// Lumeto's application icon (the open eye in white on the rounded blue square) drawn into a
// transparent square image of `pixels` on each side. The icon theme's PNGs are made with it at
// build time, and the windows draw it when no theme carries the icon. Returns a null image when
// `pixels` is not positive or the pixels cannot be allocated.
QImage renderApplicationIcon(int pixels);

}  // namespace lumeto::ui
