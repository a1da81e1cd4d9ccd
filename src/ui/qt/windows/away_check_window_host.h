// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <functional>

#include "ui/check/away_check_window_model.h"

namespace lumeto::ui {

class AwayCheckWindow;

// Opens the "Why do I still show Away?" window: built at its first opening (nothing is made
// before), brought forward when already open, gone once closed; the next opening builds it
// again with fresh facts. Main thread only.
class AwayCheckWindowHost {
  public:
    using ServicesSource = std::function<AwayCheckWindowModel::Services()>;

    explicit AwayCheckWindowHost(ServicesSource services);
    ~AwayCheckWindowHost();
    AwayCheckWindowHost(const AwayCheckWindowHost&) = delete;
    AwayCheckWindowHost& operator=(const AwayCheckWindowHost&) = delete;

    void show();
    AwayCheckWindow* window() const;

  private:
    ServicesSource services_;
    QPointer<AwayCheckWindow> window_;
};

}  // namespace lumeto::ui
