// SPDX-License-Identifier: MIT
#include "app/headless_app.h"

#include <QCoreApplication>

#include "app/bus_front_door.h"
#include "app/linux_services.h"
#include "app/termination_signals.h"
#include "base/log.h"

namespace lumeto {

int runHeadless() {
    Log log;
    LinuxServices services(log);
    TerminationSignals stopOnSignal([](int) { QCoreApplication::quit(); });
    services.startEngine();
    services.startGlobalHotkey();
    {
        // The inner scope destroys the front door as soon as the event loop returns, so it is gone
        // before shutdown() stops the services it was opened on.
        const auto frontDoor = openBusFrontDoor(services, log, {});
        QCoreApplication::exec();
    }
    services.shutdown();
    return 0;
}

}  // namespace lumeto
