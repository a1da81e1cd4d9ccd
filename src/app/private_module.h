// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/export.h"

namespace lumeto {

// Parts of the program that only some runs need (the core, which no command needs; the tray
// interface; the network transport of software updates; the session backends) are libraries in
// a private folder: <the executable's folder>/../<libdir>/lumeto, the same place in the build
// tree as when installed. The folder is found from the executable's own path (/proc/self/exe),
// never from the environment.
LUMETO_EXPORT std::string privateModuleFolder(std::string& whyNot);

// Loads `fileName` from that folder and calls its entry `entrySymbol`, a function taking nothing
// and returning the module's table; the table's first member is the version the module was
// built as, which must be this program's. Returns the table, or null with the reason in `whyNot`.
// A loaded module stays loaded until the process ends.
LUMETO_EXPORT const void* loadPrivateModule(const char* fileName, const char* entrySymbol,
                                            std::string& whyNot);

}  // namespace lumeto
