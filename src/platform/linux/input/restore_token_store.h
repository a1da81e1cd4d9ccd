// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lumeto {
class DefaultsStore;
class MainQueue;
}  // namespace lumeto

namespace lumeto::linux_platform {

// Keeps the desktop portal's restore token between runs: the token lets a remote desktop
// session the user once allowed start again without asking. Tokens are single-use; every
// started session hands out the next one.
class RestoreTokenStore {
  public:
    virtual ~RestoreTokenStore() = default;
    // The kept token, empty when there is none. Called once, by the thread that builds the
    // portal input poster.
    virtual std::string load() = 0;
    // Replaces the kept token; an empty one removes it. Called from the portal poster's own
    // thread.
    virtual void save(const std::string& token) = 0;
};

// The token in the user's defaults (settings::remoteDesktopRestoreToken). Reads on the calling
// thread; writes are handed to the main queue, since the defaults store is the main thread's.
class DefaultsRestoreTokenStore final : public RestoreTokenStore {
  public:
    DefaultsRestoreTokenStore(DefaultsStore& defaults, MainQueue& mainQueue)
        : defaults_(defaults), mainQueue_(mainQueue) {}

    std::string load() override;
    void save(const std::string& token) override;

  private:
    DefaultsStore& defaults_;
    MainQueue& mainQueue_;
};

}  // namespace lumeto::linux_platform
