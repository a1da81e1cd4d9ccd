// SPDX-License-Identifier: MIT
#include "ui/qt/windows/away_check_window_host.h"

#include <utility>

#include "ui/qt/windows/away_check_window.h"
#include "ui/qt/windows/window_setup.h"

namespace lumeto::ui {

AwayCheckWindowHost::AwayCheckWindowHost(ServicesSource services)
    : services_(std::move(services)) {}

AwayCheckWindowHost::~AwayCheckWindowHost() {
    delete window_.data();
}

AwayCheckWindow* AwayCheckWindowHost::window() const {
    return window_.data();
}

void AwayCheckWindowHost::show() {
    if (!window_) {
        auto* window = new AwayCheckWindow(services_(), [this] {
            // Its own Close: the window goes and is forgotten.
            if (QPointer<AwayCheckWindow> closing = window_) {
                window_ = nullptr;
                closing->close();
            }
        });
        // Closed in any way, the window goes; the next opening builds a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window_ = window;
        centreOnPointerScreen(*window);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace lumeto::ui
