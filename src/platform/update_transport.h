// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace lumeto {

// What a fetch brought back: the whole body, or why there is none.
struct FetchResult {
    bool ok = false;
    std::string body;   // the bytes as received; empty on failure
    std::string error;  // a short sentence for the user and the log; empty on success

    static FetchResult success(std::string bytes) {
        return FetchResult{true, std::move(bytes), {}};
    }
    static FetchResult failure(std::string why) { return FetchResult{false, {}, std::move(why)}; }
};

// Which addresses update traffic may go to, redirects included; the logic's policy
// (system/update/update_url_policy.h), handed to the transport by the composition root.
using UpdateAddressPolicy = std::function<bool(const std::string& url)>;

// Fetches the update feed and archives. Only HTTPS, except plain HTTP to a loopback host; a
// redirect may not leave HTTPS; a transfer that stalls is abandoned, and so is one still
// running `deadline` after fetch() (redirects included); a body larger than `maxBytes` is
// refused without reading the rest.
class UpdateTransport {
  public:
    virtual ~UpdateTransport() = default;
    // Main thread. Calls `done` exactly once, on the main thread, never from inside fetch().
    virtual void fetch(const std::string& url, std::uint64_t maxBytes,
                       std::chrono::milliseconds deadline,
                       std::function<void(FetchResult)> done) = 0;
};

}  // namespace lumeto
