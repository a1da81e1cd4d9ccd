// SPDX-License-Identifier: MIT
#include "app/private_module.h"
#include "app/session_modules.h"

namespace lumeto {

namespace {

// Each module is tried once: the answer, a table or the reason there is none, holds for the run
// (one cache per table type, and each type is one module's).
template <typename Table>
const Table* loadOnce(const char* fileName, const char* entrySymbol, std::string& whyNot) {
    struct Loaded {
        const void* table = nullptr;
        std::string whyNot;
    };
    static const Loaded loaded = [&] {
        Loaded result;
        result.table = loadPrivateModule(fileName, entrySymbol, result.whyNot);
        return result;
    }();
    whyNot = loaded.whyNot;
    return static_cast<const Table*>(loaded.table);
}

const X11Module* x11(std::string& whyNot) {
    return loadOnce<X11Module>("lumeto-x11.so", "lumeto_x11_module_v1", whyNot);
}

const WaylandModule* wayland(std::string& whyNot) {
    return loadOnce<WaylandModule>("lumeto-wayland.so", "lumeto_wayland_module_v1", whyNot);
}

const UinputModule* uinput(std::string& whyNot) {
    return loadOnce<UinputModule>("lumeto-uinput.so", "lumeto_uinput_module_v1", whyNot);
}

constexpr SessionModules modules{&x11, &wayland, &uinput};

}  // namespace

const SessionModules& loadedSessionModules() {
    return modules;
}

}  // namespace lumeto
