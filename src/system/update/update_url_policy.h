// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/export.h"

namespace lumeto {

// Update traffic goes over HTTPS only; plain HTTP is allowed to a loopback host (127.0.0.0/8,
// ::1, localhost), which only the machine itself can serve. Anything else, including a URL
// that does not parse, is refused.
LUMETO_EXPORT bool isAllowedUpdateURL(const std::string& url);

}  // namespace lumeto
