// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "base/export.h"
#include "platform/update_transport.h"
#include "system/update/update_feed_reader.h"

namespace lumeto {

// The update transport (Qt Network, with its TLS, proxy and Kerberos libraries) and the feed's
// reader (pugixml, libsodium) are a module loaded at the first fetch: runs that never check for
// updates never map them, and a tray that does maps them five minutes in, not at its start.
struct NetworkModule {
    const char* version;  // first, as in every module table
    std::unique_ptr<UpdateTransport> (*makeUpdateTransport)(UpdateAddressPolicy isAllowed);
    std::unique_ptr<UpdateFeedReader> (*makeUpdateFeedReader)();
};

// The module's table, or null with the reason in `whyNot`.
const NetworkModule* loadNetworkModule(std::string& whyNot);

}  // namespace lumeto

// The module's entry: its table.
extern "C" LUMETO_EXPORT const lumeto::NetworkModule* lumeto_network_module_v1();
