// SPDX-License-Identifier: MIT
#include "app/private_module.h"
#include "app/program_version.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef LUMETO_MODULES_FROM_BINDIR
#error "LUMETO_MODULES_FROM_BINDIR: the private module folder relative to the executable's"
#endif

namespace lumeto {

namespace {

// Every module table begins with this.
struct ModuleHeader {
    const char* version;
};

}  // namespace

std::string privateModuleFolder(std::string& whyNot) {
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is kept back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        whyNot = std::string("cannot read /proc/self/exe: ") + std::strerror(errno);
        return {};
    }
    path[length] = '\0';
    std::string folder(path, static_cast<std::size_t>(length));
    // Keeps the slash: "/usr/bin/lumeto" becomes "/usr/bin/", to which the relative module folder
    // is appended.
    folder.erase(folder.rfind('/') + 1);
    return folder + LUMETO_MODULES_FROM_BINDIR;
}

const void* loadPrivateModule(const char* fileName, const char* entrySymbol, std::string& whyNot) {
    const std::string folder = privateModuleFolder(whyNot);
    if (folder.empty()) {
        return nullptr;
    }
    const std::string path = folder + "/" + fileName;
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols from resolving those of libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        whyNot = error != nullptr ? error : path + ": cannot be loaded";
        return nullptr;
    }
    using Entry = const void* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, entrySymbol));
    // A missing entry and an entry returning null both end as a null header and share one error.
    const auto* header = entry != nullptr ? static_cast<const ModuleHeader*>(entry()) : nullptr;
    if (header == nullptr) {
        whyNot = path + " has no " + entrySymbol;
        dlclose(handle);
        return nullptr;
    }
    // Compared before the caller casts the table to its full type, whose layout may differ between
    // versions. The message is built before dlclose, as header->version points into the module.
    if (header->version == nullptr || std::strcmp(header->version, LUMETO_VERSION) != 0) {
        whyNot = path + " belongs to version " +
                 (header->version != nullptr ? header->version : "(none)") + ", not " +
                 LUMETO_VERSION;
        dlclose(handle);
        return nullptr;
    }
    return header;
}

}  // namespace lumeto
