// SPDX-License-Identifier: MIT
#include "app/update_transport_on_demand.h"

#include <utility>

#include "app/network_module.h"

namespace lumeto {

UpdateTransportOnDemand::UpdateTransportOnDemand(UpdateAddressPolicy isAllowed,
                                                 MainQueue& mainQueue)
    : isAllowed_(std::move(isAllowed)), mainQueue_(mainQueue) {}

UpdateTransportOnDemand::~UpdateTransportOnDemand() = default;

void UpdateTransportOnDemand::fetch(const std::string& url, std::uint64_t maxBytes,
                                    std::chrono::milliseconds deadline,
                                    std::function<void(FetchResult)> done) {
    if (!transport_) {
        std::string whyNot;
        if (const NetworkModule* network = loadNetworkModule(whyNot)) {
            transport_ = network->makeUpdateTransport(isAllowed_);
        }
        if (!transport_) {
            mainQueue_.post([done = std::move(done), whyNot] {
                done(FetchResult::failure("The network part of Lumeto could not be loaded (" +
                                          whyNot + ")."));
            });
            return;
        }
    }
    transport_->fetch(url, maxBytes, deadline, std::move(done));
}

}  // namespace lumeto
