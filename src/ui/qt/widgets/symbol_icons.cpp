// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/symbol_icons.h"

#include <QCoreApplication>
#include <QPainter>
#include <array>
#include <cmath>
#include <optional>

// Resources of a static library are registered by hand, once, outside any namespace.
static void registerSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

namespace lumeto::ui {

namespace {

struct SymbolEntry {
    std::string_view symbol;
    std::string_view file;  // our drawing, under :/lumeto/symbols/
    // Tried in order. Readers skip an empty name, so an entry can have fewer than two.
    std::array<std::string_view, 2> themeNames;
};

// The order is free, because lookups go by symbol and the icon cache takes its slot from the
// entry's position. The count must match the list: a larger one would leave blank entries at the
// end that an empty symbol would match.
constexpr std::array<SymbolEntry, 14> symbols{{
    {"timer", "timer.svg", {"chronometer-symbolic", "alarm-symbolic"}},
    {"calendar", "calendar.svg", {"x-office-calendar-symbolic", "office-calendar-symbolic"}},
    {"moon.fill", "moon-fill.svg", {"weather-clear-night-symbolic", ""}},
    {"display", "display.svg", {"video-display-symbolic", "computer-symbolic"}},
    {"person.2", "person-2.svg", {"system-users-symbolic", "people-symbolic"}},
    {"lock", "lock.svg", {"system-lock-screen-symbolic", "changes-prevent-symbolic"}},
    {"power", "power.svg", {"system-shutdown-symbolic", ""}},
    {"ellipsis.circle",
     "ellipsis-circle.svg",
     {"view-more-horizontal-symbolic", "view-more-symbolic"}},
    {"exclamationmark.triangle.fill",
     "exclamationmark-triangle-fill.svg",
     {"dialog-warning-symbolic", ""}},
    {"pause.circle", "pause-circle.svg", {"media-playback-pause-symbolic", ""}},
    {"cursorarrow.motionlines", "cursorarrow-motionlines.svg", {"input-mouse-symbolic", ""}},
    {"checkmark.shield.fill", "checkmark-shield-fill.svg", {"security-high-symbolic", ""}},
    {"hand.raised.fill", "hand-raised-fill.svg", {"dialog-password-symbolic", ""}},
    {"eye.fill", "eye-fill.svg", {"view-reveal-symbolic", "view-visible-symbolic"}},
}};

// Returns a pointer into the static table, not a copy; sourceIcon() relies on that to work out the
// entry's position. The pointer stays valid for the whole run, and an unknown symbol gives null.
const SymbolEntry* findSymbol(std::string_view symbol) {
    for (const SymbolEntry& entry : symbols) {
        if (entry.symbol == symbol) {
            return &entry;
        }
    }
    return nullptr;
}

// The length is passed along because a string_view need not end in a null character.
QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon makeSourceIcon(const SymbolEntry& entry) {
    for (std::string_view name : entry.themeNames) {
        // The theme is asked before the icon is made, so a name it lacks leads on to the next name
        // and at last to the bundled drawing.
        if (!name.empty() && QIcon::hasThemeIcon(fromView(name))) {
            return QIcon::fromTheme(fromView(name));
        }
    }
    registerSymbolResources();
    return QIcon(QStringLiteral(":/lumeto/symbols/") + fromView(entry.file));
}

// One source icon per symbol for as long as the icon theme stays: Qt keeps an icon's rendered
// pixmaps in its pixmap cache under that icon's own key, so a new icon for every drawing (each
// panel opening draws them all) would fill the cache with copies of the same pictures.
struct SourceIcons {
    QString themeName;
    std::array<std::optional<QIcon>, symbols.size()> icons;
    bool dropsWithTheApplication = false;
};

// Allocated once and never deleted, so no static destructor touches icons after the application
// object has gone; dropSourceIcons() empties it while the object is being destroyed.
SourceIcons& sourceIcons() {
    static SourceIcons* const cache = new SourceIcons;
    return *cache;
}

// Run when the application object goes, so that no icon outlives it.
void dropSourceIcons() {
    // This also resets the registration flag and the theme name, so an application object created
    // later registers the routine again and starts with an empty cache.
    sourceIcons() = SourceIcons{};
}

QIcon sourceIcon(const SymbolEntry& entry) {
    SourceIcons& cache = sourceIcons();
    if (!cache.dropsWithTheApplication) {
        qAddPostRoutine(dropSourceIcons);
        cache.dropsWithTheApplication = true;
    }
    // The icons were chosen from the theme's names, so a change of theme empties every slot. They
    // are then refilled one at a time as symbols are asked for.
    if (cache.themeName != QIcon::themeName()) {
        cache.themeName = QIcon::themeName();
        cache.icons = {};
    }
    // The slot is the entry's distance from the start of the table: "calendar", the second entry,
    // uses slot 1. The entry must therefore be an element of the table itself; the address of a
    // copy would give a meaningless index.
    std::optional<QIcon>& icon = cache.icons[static_cast<std::size_t>(&entry - symbols.data())];
    if (!icon) {
        icon = makeSourceIcon(entry);
    }
    return *icon;
}

}  // namespace

QStringList symbolThemeNames(std::string_view symbol) {
    QStringList names;
    if (const SymbolEntry* entry = findSymbol(symbol)) {
        for (std::string_view name : entry->themeNames) {
            if (!name.empty()) {
                names << fromView(name);
            }
        }
    }
    return names;
}

QString symbolFallbackPath(std::string_view symbol) {
    const SymbolEntry* entry = findSymbol(symbol);
    return entry == nullptr ? QString()
                            : QStringLiteral(":/lumeto/symbols/") + fromView(entry->file);
}

QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& tint,
                     qreal devicePixelRatio) {
    // Written as a negated comparison so that NaN, which fails every comparison, also falls back
    // to 1.0. Infinity passes the first test and is caught by the second.
    if (!(devicePixelRatio > 0.0) || !std::isfinite(devicePixelRatio)) {
        devicePixelRatio = 1.0;
    }
    size = std::max(1, size);
    // Rounded up so the picture covers its whole logical size: 15 at a ratio of 1.25 is 18.75,
    // which becomes 19 pixels.
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (const SymbolEntry* entry = findSymbol(symbol)) {
        const QPixmap source = sourceIcon(*entry).pixmap(QSize(pixels, pixels));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The icon may return a pixmap of another size than the one requested; drawing into the
        // full square scales it to fit.
        painter.drawPixmap(QRect(0, 0, pixels, pixels), source);
        // Keep the picture's coverage and paint it in the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    // Set only after painting, since the drawing above works in device pixels. With the ratio set
    // earlier, the painter would scale those coordinates a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(image);
}

// The tint is baked into both pictures, so a change of text colour needs a new icon. A size of 18
// gives pictures of 18 and 36 pixels, each marked with its ratio so Qt can pick the one that suits
// the screen.
QIcon symbolIcon(std::string_view symbol, int size, const QColor& tint) {
    QIcon icon;
    icon.addPixmap(symbolPixmap(symbol, size, tint, 1.0));
    icon.addPixmap(symbolPixmap(symbol, size, tint, 2.0));
    return icon;
}

}  // namespace lumeto::ui
