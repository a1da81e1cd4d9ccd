// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/main_queue.h"
#include "platform/update_transport.h"

namespace lumeto {

// The update transport, loaded from the network module at the first fetch. When the module
// cannot be loaded, each fetch fails with the reason (on a later turn of the main queue, as the
// port asks). Main thread only.
class UpdateTransportOnDemand final : public UpdateTransport {
  public:
    UpdateTransportOnDemand(UpdateAddressPolicy isAllowed, MainQueue& mainQueue);
    ~UpdateTransportOnDemand() override;
    UpdateTransportOnDemand(const UpdateTransportOnDemand&) = delete;
    UpdateTransportOnDemand& operator=(const UpdateTransportOnDemand&) = delete;

    void fetch(const std::string& url, std::uint64_t maxBytes, std::chrono::milliseconds deadline,
               std::function<void(FetchResult)> done) override;

  private:
    UpdateAddressPolicy isAllowed_;
    MainQueue& mainQueue_;
    std::unique_ptr<UpdateTransport> transport_;
};

}  // namespace lumeto
