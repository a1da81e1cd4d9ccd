// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "base/export.h"
#include "platform/update_transport.h"

namespace lumeto {

// The update transport (Qt Network, with its TLS, proxy and Kerberos libraries) is a module
// loaded at the first fetch: runs that never check for updates never map it.
struct NetworkModule {
    const char* version;  // first, as in every module table
    std::unique_ptr<UpdateTransport> (*makeUpdateTransport)(UpdateAddressPolicy isAllowed);
};

// The transport from the module, or null with the reason in `whyNot`.
std::unique_ptr<UpdateTransport> loadUpdateTransport(UpdateAddressPolicy isAllowed,
                                                     std::string& whyNot);

}  // namespace lumeto

// The module's entry: its table.
extern "C" LUMETO_EXPORT const lumeto::NetworkModule* lumeto_network_module_v1();
