// SPDX-License-Identifier: MIT
// The Wayland backends' entry (built into lumeto-wayland.so, and linked directly into the tests).
#include "app/program_version.h"
#include "app/session_modules.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/wayland_idle_time_source.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"

namespace {

namespace lp = lumeto::linux_platform;

// Makes the Wayland idle time source and input posters and offers them through one constant table
// of functions. The idle source is returned only if it is available; otherwise the result is null
// and protocolName is left unchanged.
std::unique_ptr<lumeto::IdleTimeSource> makeIdleTimeIfAvailable(std::string& protocolName) {
    auto source = std::make_unique<lp::WaylandIdleTimeSource>();
    if (!source->isAvailable()) {
        return nullptr;
    }
    protocolName = source->protocolName();
    return source;
}

// Unlike the idle source, the posters are handed out without an availability check, so that
// question is left to the caller.
std::unique_ptr<lumeto::InputPoster> makeKWinFakeInput() {
    return std::make_unique<lp::KWinFakeInputPoster>();
}

std::unique_ptr<lumeto::InputPoster> makeWlrVirtualInput() {
    return std::make_unique<lp::WlrVirtualInputPoster>();
}

constexpr lumeto::WaylandModule waylandModule{
    .version = LUMETO_VERSION,
    .makeIdleTimeIfAvailable = &makeIdleTimeIfAvailable,
    .makeKWinFakeInput = &makeKWinFakeInput,
    .makeWlrVirtualInput = &makeWlrVirtualInput,
};

}  // namespace

// The table has static storage, so the caller must not free it.
extern "C" LUMETO_EXPORT const lumeto::WaylandModule* lumeto_wayland_module_v1() {
    return &waylandModule;
}
