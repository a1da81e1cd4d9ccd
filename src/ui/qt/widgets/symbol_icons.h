// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <string_view>

namespace lumeto::ui {

// The interface names its small pictures by symbol ("timer", "moon.fill", "person.2", ...).
// Each symbol maps to freedesktop icon names, symbolic variants first, and to a drawing of our
// own that stands in where the desktop's icon theme has none of them.

// The icon-theme names tried for a symbol, in order; empty for an unknown symbol.
QStringList symbolThemeNames(std::string_view symbol);
// The resource path of our own drawing of a symbol; empty for an unknown symbol.
QString symbolFallbackPath(std::string_view symbol);

// The symbol as a one-colour picture `size` logical pixels square at the given device pixel
// ratio, painted in `tint` (symbols take the colour of the text around them). Comes from the
// icon theme when it has one of the names, else from our drawing. An unknown symbol gives a
// transparent picture.
QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& tint,
                     qreal devicePixelRatio = 1.0);
// The same as an icon holding the 1x and 2x pictures.
QIcon symbolIcon(std::string_view symbol, int size, const QColor& tint);

}  // namespace lumeto::ui
