// SPDX-License-Identifier: MIT
#pragma once

#include "base/defaults_store.h"
#include "base/log.h"
#include "base/settings_keys.h"
#include "platform/login_item_service.h"

namespace lumeto {

// Opens the application at login. The login-item service is the truth; the defaults store
// keeps a mirror of it under "launchAtLogin" that nothing decides on. Main thread only.
class LaunchAtLogin {
  public:
    LaunchAtLogin(LoginItemService& service, DefaultsStore& defaults, Log& log);

    void enable();
    void disable();
    // Whether the login item is enabled (one awaiting approval is not); brings the mirror in
    // line when it differs.
    bool isEnabled();

  private:
    LoginItemService& service_;
    DefaultsStore& defaults_;
    Log& log_;
};

}  // namespace lumeto
