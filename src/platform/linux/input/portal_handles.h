// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace lumeto::linux_platform {

// Object paths the desktop portal gives its requests and sessions. A caller chooses the last
// element (a token) and can work out the whole path before it calls, so it can listen for the
// request's Response before the portal could send it.

// The caller's unique bus name as the portal writes it in paths: ":1.42" becomes "1_42".
QString portalSenderPart(const QString& uniqueName);
QString portalRequestPath(const QString& uniqueName, const QString& token);
QString portalSessionPath(const QString& uniqueName, const QString& token);

}  // namespace lumeto::linux_platform
