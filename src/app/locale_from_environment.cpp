// SPDX-License-Identifier: MIT
#include "app/locale_from_environment.h"

#include <cstdlib>

namespace lumeto {

// Takes the first non-empty variable and cuts it at the first dot or at sign, so "C.UTF-8" in
// LC_ALL gives an empty result without LANG being consulted.
std::string timeLocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') {
            continue;
        }
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        if (locale == "C" || locale == "POSIX") {
            return {};
        }
        return locale;
    }
    return {};
}

}  // namespace lumeto
