// SPDX-License-Identifier: MIT
// Loading the network module, for the update transport and the feed's reader that come from it.
#include "app/network_module.h"
#include "app/private_module.h"

namespace lumeto {

const NetworkModule* loadNetworkModule(std::string& whyNot) {
    return static_cast<const NetworkModule*>(
        loadPrivateModule("lumeto-network.so", "lumeto_network_module_v1", whyNot));
}

}  // namespace lumeto
