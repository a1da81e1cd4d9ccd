// SPDX-License-Identifier: MIT
// The uinput backend's entry (built into lumeto-uinput.so, and linked directly into the tests).
#include "app/program_version.h"
#include "app/session_modules.h"
#include "platform/linux/input/uinput_input_poster.h"

namespace {

std::unique_ptr<lumeto::InputPoster> makePreparedPoster(lumeto::InputStatus& prepared) {
    auto poster = std::make_unique<lumeto::linux_platform::UinputInputPoster>();
    if (poster->isAvailable()) {
        // The compositor only listens to a new device once udev has announced it: make it now,
        // long before the first nudge, so that nudge is not lost.
        prepared = poster->prepare();
    }
    return poster;
}

constexpr lumeto::UinputModule uinputModule{LUMETO_VERSION, &makePreparedPoster};

}  // namespace

extern "C" LUMETO_EXPORT const lumeto::UinputModule* lumeto_uinput_module_v1() {
    return &uinputModule;
}
