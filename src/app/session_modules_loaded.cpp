// SPDX-License-Identifier: MIT
#include "app/private_module.h"
#include "app/session_modules.h"

namespace lumeto {

namespace {

struct Loaded {
    const void* table = nullptr;
    std::string whyNot;
};

Loaded load(const char* fileName, const char* entrySymbol) {
    Loaded loaded;
    loaded.table = loadPrivateModule(fileName, entrySymbol, loaded.whyNot);
    return loaded;
}

// Each module is tried once: the answer, a table or the reason there is none, holds for the run.
const X11Module* x11(std::string& whyNot) {
    static const Loaded loaded = load("lumeto-x11.so", "lumeto_x11_module_v1");
    whyNot = loaded.whyNot;
    return static_cast<const X11Module*>(loaded.table);
}

const WaylandModule* wayland(std::string& whyNot) {
    static const Loaded loaded = load("lumeto-wayland.so", "lumeto_wayland_module_v1");
    whyNot = loaded.whyNot;
    return static_cast<const WaylandModule*>(loaded.table);
}

const UinputModule* uinput(std::string& whyNot) {
    static const Loaded loaded = load("lumeto-uinput.so", "lumeto_uinput_module_v1");
    whyNot = loaded.whyNot;
    return static_cast<const UinputModule*>(loaded.table);
}

constexpr SessionModules modules{&x11, &wayland, &uinput};

}  // namespace

const SessionModules& loadedSessionModules() {
    return modules;
}

}  // namespace lumeto
