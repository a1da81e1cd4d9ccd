// SPDX-License-Identifier: MIT
#include "gui/support/status_notifier_host.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include "gui/support/desktop_tools.h"

namespace lumeto::testing {

namespace {

// Plays the desktop side of the tray protocol: a mock watcher collects registrations, and blocking
// D-Bus calls read the registered items and click on them. An address comes from registeredItems()
// by way of waitForItem() and parseItemEntry(), and goes into itemProperty() and activate(). A
// picture or tooltip from itemProperty() is still an undecoded D-Bus argument; itemImages() and
// itemToolTip() check its signature before reading, and toImage() turns one picture into a QImage.
// Failed calls and values of another shape come back empty or false, so the test decides what
// counts as a failure.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

namespace {

// Reads from wherever the argument's cursor stands, which lets it serve both a bare a(iiay) value
// and the array in the middle of a tooltip. The caller must have checked the signature; on return
// the cursor is just past the array.
std::vector<ItemImage> readImages(const QDBusArgument& argument) {
    std::vector<ItemImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        ItemImage image;
        argument.beginStructure();
        argument >> image.width >> image.height >> image.bytes;
        argument.endStructure();
        images.push_back(image);
    }
    argument.endArray();
    return images;
}

}  // namespace

QImage toImage(const ItemImage& image) {
    // The bytes come from another process, so their number is checked before a pixel is read: a 22
    // by 22 picture must bring 22 * 22 * 4 = 1936 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.bytes.size() != qsizetype{image.width} * image.height * 4) {
        return {};
    }
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    const auto* data = reinterpret_cast<const unsigned char*>(image.bytes.constData());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows follow each other without padding: in a picture 22 wide, pixel (3, 1) starts at
            // byte (1 * 22 + 3) * 4 = 100.
            const unsigned char* p = data + (qsizetype{y} * image.width + x) * 4;
            // Network byte order: alpha, red, green, blue.
            result.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        }
    }
    return result;
}

std::vector<ItemImage> itemImages(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return {};
    }
    const auto argument = value.value<QDBusArgument>();
    // An empty array has the same signature and passes, so an item without pictures and a value of
    // another shape both give an empty list.
    if (argument.currentSignature() != QLatin1String("a(iiay)")) {
        return {};
    }
    return readImages(argument);
}

std::optional<ItemToolTip> itemToolTip(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(sa(iiay)ss)")) {
        return std::nullopt;
    }
    ItemToolTip toolTip;
    argument.beginStructure();
    argument >> toolTip.iconName;
    // The argument goes in by reference, so the pictures are consumed from this same cursor and
    // the title is next. The reads must keep the order of the signature.
    toolTip.images = readImages(argument);
    argument >> toolTip.title >> toolTip.text;
    argument.endStructure();
    return toolTip;
}

std::optional<StatusNotifierItemAddress> parseItemEntry(const QString& entry) {
    const auto slash = entry.indexOf(QLatin1Char('/'));
    // Refuses an entry without a path (-1) or without a bus name (0). In
    // ":1.42/StatusNotifierItem" the first slash is at 5, which gives ":1.42" and
    // "/StatusNotifierItem"; the path keeps its slash, as D-Bus object paths must start with one.
    if (slash <= 0) {
        return std::nullopt;
    }
    return StatusNotifierItemAddress{entry.left(slash), entry.mid(slash)};
}

// Keeps only a reference to the bus, so the bus must outlive this host.
StatusNotifierHost::StatusNotifierHost(const PrivateBus& bus) : bus_(bus) {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/status_notifier_watcher.py";
    setup.waitForName = watcherService.toStdString();
    watcher_ = std::make_unique<DbusMock>(bus, setup);
}

QStringList StatusNotifierHost::registeredItems() const {
    auto call = QDBusMessage::createMethodCall(watcherService, watcherPath, propertiesInterface,
                                               QStringLiteral("Get"));
    call.setArguments({watcherService, QStringLiteral("RegisteredStatusNotifierItems")});
    const QDBusMessage reply = bus_.connection(QStringLiteral("host")).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Properties.Get wraps its result in a variant, which has to be opened before the list inside
    // can be read.
    return reply.arguments().front().value<QDBusVariant>().variant().toStringList();
}

std::optional<StatusNotifierItemAddress> StatusNotifierHost::waitForItem() const {
    std::optional<StatusNotifierItemAddress> item;
    // Asks the watcher again on each round. An entry that does not parse leaves the item empty and
    // the wait goes on; a wait that runs out returns nullopt.
    waitUntilWithEvents([&] {
        const QStringList entries = registeredItems();
        if (!entries.isEmpty()) {
            item = parseItemEntry(entries.front());
        }
        return item.has_value();
    });
    return item;
}

QVariant StatusNotifierHost::itemProperty(const StatusNotifierItemAddress& item,
                                          const QString& name) const {
    auto call = QDBusMessage::createMethodCall(item.service, item.path, propertiesInterface,
                                               QStringLiteral("Get"));
    call.setArguments({itemInterface, name});
    const QDBusMessage reply = bus_.connection(QStringLiteral("host")).call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().front().value<QDBusVariant>().variant();
}

bool StatusNotifierHost::activate(const StatusNotifierItemAddress& item, int x, int y) const {
    auto call = QDBusMessage::createMethodCall(item.service, item.path, itemInterface,
                                               QStringLiteral("Activate"));
    call.setArguments({x, y});
    const QDBusMessage reply = bus_.connection(QStringLiteral("host")).call(call);
    // A reply says only that the call was answered without an error; a window it opens has to be
    // waited for separately.
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace lumeto::testing
