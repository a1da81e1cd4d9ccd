// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"

namespace lumeto::testing {

// Where a registered tray item lives on the bus.
struct StatusNotifierItemAddress {
    QString service;
    QString path;
};

// One picture of an item's icon (IconPixmap, and the pictures inside ToolTip): ARGB32 in
// network byte order, so a good one holds width * height * 4 bytes.
struct ItemImage {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
// The picture as an image; null when its size and bytes do not agree.
QImage toImage(const ItemImage& image);
// The item's ToolTip property: icon name, pictures, title and longer text.
struct ItemToolTip {
    QString iconName;
    std::vector<ItemImage> images;
    QString title;
    QString text;
};

// Reads an IconPixmap value, a(iiay).
std::vector<ItemImage> itemImages(const QVariant& value);
// Reads a ToolTip value, (sa(iiay)ss); nothing when it has another shape.
std::optional<ItemToolTip> itemToolTip(const QVariant& value);

// Splits a watcher entry, "<bus name><object path>", into its two parts.
std::optional<StatusNotifierItemAddress> parseItemEntry(const QString& entry);

// The desktop side of the StatusNotifierItem protocol on a private session bus: a watcher
// (our dbusmock template) that tray programs register their items with, and a host that
// reads an item's properties and activates it as a panel would on a click.
class StatusNotifierHost {
  public:
    explicit StatusNotifierHost(const PrivateBus& bus);

    // The watcher's list of registered items.
    QStringList registeredItems() const;
    // Waits for the first registered item.
    std::optional<StatusNotifierItemAddress> waitForItem() const;

    // One property of org.kde.StatusNotifierItem; invalid when it cannot be read.
    QVariant itemProperty(const StatusNotifierItemAddress& item, const QString& name) const;
    // Calls Activate(x, y), as a host does when the icon is clicked; false on a D-Bus error.
    bool activate(const StatusNotifierItemAddress& item, int x, int y) const;

  private:
    const PrivateBus& bus_;
    std::unique_ptr<DbusMock> watcher_;
};

}  // namespace lumeto::testing
