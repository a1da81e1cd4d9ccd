// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <utility>

namespace lumeto::cli {

// Receives org.freedesktop.DBus.Properties.PropertiesChanged and hands on the changed values
// of one interface.
class PropertiesChangedSink : public QObject {
    Q_OBJECT

  public:
    // The callback is kept as given and called without a check for an empty function. An empty one
    // would throw std::bad_function_call on the first matching signal.
    PropertiesChangedSink(QString interfaceName, std::function<void(const QVariantMap&)> onChange)
        : interfaceName_(std::move(interfaceName)), onChange_(std::move(onChange)) {}

  public Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidated) {
        // Invalidated names come without values, so they are not passed to the callback.
        Q_UNUSED(invalidated);
        // The signal names the interface it is about, and other interfaces of the object can send
        // it too.
        if (interfaceName == interfaceName_) {
            onChange_(changed);
        }
    }

  private:
    QString interfaceName_;
    std::function<void(const QVariantMap&)> onChange_;
};

}  // namespace lumeto::cli
