// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/serial_queue.h"
#include "engine/activity_simulation.h"
#include "platform/input_poster.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/log_capture.h"
#include "support/scripted_random.h"
#include "support/wait_until.h"

namespace lumeto::testing {

// How long a real compositor or portal may take to reach a state a test waits for.
inline constexpr std::chrono::seconds remoteInputWait{15};

// The worker's pauses between events, skipped: the tests watch what was posted, not when.
class NoSleeper final : public Sleeper {
  public:
    void sleepMicroseconds(long long) override {}
};

// Runs `work` on a thread of its own, as the simulation worker would, and waits for it.
template <typename Result>
Result onWorker(const std::function<Result()>& work) {
    Result result{};
    std::thread worker([&] { result = work(); });
    worker.join();
    return result;
}

// One jiggle through the engine's own code: `distance` out at angle 0 in `steps` steps, then
// back. True when every event was posted; `log` gets the engine's lines.
inline bool jiggleOnWorker(InputPoster& poster, LogCapture& log, double distance = 4.0,
                           int steps = 2) {
    return onWorker<bool>([&] {
        ScriptedRandom random;
        random.halfOpen = {0.0};
        random.closed = {distance};
        random.integers = {static_cast<double>(steps)};
        NoSleeper sleeper;
        return jiggleMouse(poster, random, sleeper, log.log);
    });
}

inline bool pressF15OnWorker(InputPoster& poster) {
    return onWorker<bool>([&] {
        NoSleeper sleeper;
        return pressF15(poster, sleeper);
    });
}

// A control call on a mock that answers a list of texts.
inline std::vector<std::string> textsFrom(const DbusMock& mock, const QString& service,
                                          const QString& path, const QString& method) {
    const QVariantList reply = mock.control(service, path, method);
    if (reply.isEmpty()) {
        throw std::runtime_error("no answer to " + method.toStdString());
    }
    std::vector<std::string> texts;
    for (const QString& text : reply.constFirst().toStringList()) {
        texts.push_back(text.toStdString());
    }
    return texts;
}

inline DbusMock::Setup mockFromTemplate(const std::string& file, const std::string& busName,
                                        const std::string& parameters = {}) {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/" + file;
    setup.parameters = parameters;
    setup.waitForName = busName;
    return setup;
}

}  // namespace lumeto::testing
