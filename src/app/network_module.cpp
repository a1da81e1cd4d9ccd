// SPDX-License-Identifier: MIT
// The network module's entry (built into lumeto-network.so only).
#include "app/network_module.h"
#include "app/program_version.h"

#include "platform/linux/update/qt_update_transport.h"

namespace {

// Publishes a constant table with the build's version and a factory, which passes the caller's
// address policy on to a new Qt transport. The exported C entry hands out that table's address.
std::unique_ptr<lumeto::UpdateTransport> makeUpdateTransport(
    lumeto::UpdateAddressPolicy isAllowed) {
    return std::make_unique<lumeto::linux_platform::QtUpdateTransport>(std::move(isAllowed));
}

std::unique_ptr<lumeto::UpdateFeedReader> makeUpdateFeedReader() {
    return std::make_unique<lumeto::LinkedUpdateFeedReader>();
}

constexpr lumeto::NetworkModule networkModule{LUMETO_VERSION, &makeUpdateTransport,
                                              &makeUpdateFeedReader};

}  // namespace

extern "C" LUMETO_EXPORT const lumeto::NetworkModule* lumeto_network_module_v1() {
    return &networkModule;
}
