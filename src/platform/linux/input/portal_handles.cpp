// SPDX-License-Identifier: MIT
#include "platform/linux/input/portal_handles.h"

namespace lumeto::linux_platform {

// Builds portal object paths from a connection's unique name and a token; both path builders use
// the same rewrite of the name.
QString portalSenderPart(const QString& uniqueName) {
    QString part = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    part.replace(QLatin1Char('.'), QLatin1Char('_'));
    return part;
}

QString portalRequestPath(const QString& uniqueName, const QString& token) {
    // Both values go in through one arg() call, so a "%1" inside either would stay as it is.
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(portalSenderPart(uniqueName), token);
}

QString portalSessionPath(const QString& uniqueName, const QString& token) {
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
        .arg(portalSenderPart(uniqueName), token);
}

}  // namespace lumeto::linux_platform
