// SPDX-License-Identifier: MIT
#include "app/session_modules.h"

namespace lumeto {

namespace {

// Serves the module tables by calling entry functions linked into the program, so nothing is
// loaded at run time and the getters leave whyNot untouched.
const X11Module* x11(std::string& /*whyNot*/) {
    return lumeto_x11_module_v1();
}

const WaylandModule* wayland(std::string& /*whyNot*/) {
    return lumeto_wayland_module_v1();
}

const UinputModule* uinput(std::string& /*whyNot*/) {
    return lumeto_uinput_module_v1();
}

constexpr SessionModules modules{&x11, &wayland, &uinput};

}  // namespace

const SessionModules& linkedSessionModules() {
    return modules;
}

}  // namespace lumeto
