// SPDX-License-Identifier: MIT
// A client for the focus tests on a Wayland compositor. "panel": the tray's panel window as it
// opens on Wayland (a dialog) over the engine on fakes; prints "panel active" once it has the
// focus and "panel closed" when it closes, then ends. "other": a plain window of another
// application; prints "other active" once it has the focus.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/event_loop/qt_main_queue.h"
#include "support/widgets/panel_rig.h"
#include "ui/qt/tray/panel_popup.h"

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Says once when the window first has the focus, and when it hides.
class Reporter : public QObject {
  public:
    Reporter(QWidget& window, const char* name) : window_(window), name_(name) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            if (event->type() == QEvent::WindowActivate && !saidActive_) {
                saidActive_ = true;
                say((std::string(name_) + " active").c_str());
            } else if (event->type() == QEvent::Hide && saidActive_) {
                say((std::string(name_) + " closed").c_str());
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget& window_;
    const char* name_;
    bool saidActive_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool panel = argc > 1 && std::strcmp(argv[1], "panel") == 0;
    if (!panel) {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another application"));
        other.resize(400, 300);
        Reporter reporter(other, "other");
        other.show();
        other.activateWindow();
        return QApplication::exec();
    }

    lumeto::testing::PanelRig rig;
    rig.start();
    lumeto::linux_platform::QtMainQueue mainQueue(rig.loop);
    lumeto::ui::PanelContext context{.runner = *rig.engine,
                                     .stats = rig.stats,
                                     .launchAtLogin = rig.launchAtLogin,
                                     .permissions = rig.permissions,
                                     .formatters = rig.formatters,
                                     .calendar = rig.calendar,
                                     .clock = rig.loop,
                                     .mainQueue = mainQueue,
                                     .footerActions = lumeto::testing::quietFooterActions(),
                                     .updates = [] { return lumeto::ui::UpdateMenuState{}; }};
    lumeto::ui::PanelPopup popup(context);
    Reporter reporter(popup, "panel");
    popup.open(lumeto::ui::PanelAnchor{}, lumeto::ui::PanelWindowKind::dialog);
    return QApplication::exec();
}
