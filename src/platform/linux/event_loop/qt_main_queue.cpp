// SPDX-License-Identifier: MIT
#include "platform/linux/event_loop/qt_main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lumeto::linux_platform {

namespace {

// A QTimer owned by the handle; invalidating or dropping the last handle stops it.
class QtTimer final : public Timer {
  public:
    QtTimer(double seconds, bool repeating, MainQueue::Task action) : timer_(new QTimer) {
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeating);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this, repeating, action] {
            if (!repeating) {
                valid_ = false;
            }
            action();
        });
        timer_->start(toMilliseconds(seconds));
    }
    ~QtTimer() override {
        // The timer may be destroyed from inside its own timeout.
        timer_->stop();
        timer_->deleteLater();
    }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void invalidate() override {
        valid_ = false;
        timer_->stop();
    }
    bool isValid() const override { return valid_; }

  private:
    static int toMilliseconds(double seconds) {
        if (!(seconds > 0)) {
            return 0;
        }
        const double ms = std::ceil(seconds * 1000.0);
        return static_cast<int>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max())));
    }

    QTimer* timer_;
    bool valid_ = true;
};

}  // namespace

QtMainQueue::QtMainQueue(const Clock& clock) : clock_(clock) {}

void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

bool QtMainQueue::isMainThread() const {
    const auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

std::shared_ptr<Timer> QtMainQueue::scheduleAt(Date date, Task action) {
    // Qt timers run on monotonic time, which stands still while the machine sleeps. Waiting in
    // steps of at most a minute and looking at the wall clock after each step keeps a date
    // that passed during sleep from firing much later than it should.
    auto handle = std::make_shared<DateTimer>();
    armDateTimer(handle, date, std::move(action));
    return handle;
}

void QtMainQueue::armDateTimer(const std::shared_ptr<DateTimer>& handle, Date date, Task action) {
    constexpr double step = 60.0;
    const double left = date - clock_.now();
    if (left <= step) {
        handle->current =
            std::make_shared<QtTimer>(left, false, [weak = std::weak_ptr(handle), action] {
                if (auto alive = weak.lock()) {
                    alive->fired = true;
                }
                action();
            });
        return;
    }
    handle->current =
        std::make_shared<QtTimer>(step, false, [this, weak = std::weak_ptr(handle), date, action] {
            if (auto alive = weak.lock(); alive && alive->isValid()) {
                armDateTimer(alive, date, action);
            }
        });
}

std::shared_ptr<Timer> QtMainQueue::scheduleRepeating(double periodSeconds, Task action) {
    return std::make_shared<QtTimer>(periodSeconds, true, std::move(action));
}

}  // namespace lumeto::linux_platform
