// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/power_assertions.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/wait_with_events.h"
#include "support/temp_tree.h"

namespace lumeto::testing {

// create() and release() with the event loop run until the answer comes.
AssertionResult createNow(PowerAssertions& assertions, AssertionType type, const std::string& name);
std::int32_t releaseNow(PowerAssertions& assertions, std::uint32_t id);

// The connection the adapters under test use; the test's own queries go over another one.
QDBusConnection adapterBus(const PrivateBus& bus);

// --- Services -------------------------------------------------------------------------------

// logind (the packaged template) on a private bus standing in for the system bus.
DbusMock startLogind(const PrivateBus& systemBus);

struct LogindEntry {
    std::string what, who, why, mode;
};
// logind's ListInhibitors.
std::vector<LogindEntry> logindInhibitors(const PrivateBus& systemBus);
bool logindHoldsNothing(const PrivateBus& systemBus);

// Our GNOME session manager stand-in (tests/integration/mocks/gnome_session_manager.py).
DbusMock startGnomeSession(const PrivateBus& sessionBus, const std::string& parameters = {});

struct GnomeEntry {
    std::uint32_t cookie = 0;
    std::string appId;
    std::uint32_t toplevelXid = 0;
    std::string reason;
    std::uint32_t flags = 0;
};
std::vector<GnomeEntry> gnomeInhibitors(const DbusMock& mock);

// Our KDE stand-in (tests/integration/mocks/kde_power_management.py): PowerManagement and,
// unless the parameters say otherwise, ScreenSaver.
DbusMock startKde(const PrivateBus& sessionBus, const std::string& parameters = {});

inline const QString kdePowerInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
inline const QString kdeScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

struct KdeEntry {
    std::uint32_t cookie = 0;
    std::string application;
    std::string reason;
};
std::vector<KdeEntry> kdeInhibitors(const DbusMock& mock, const QString& interface);

// --- Processes ------------------------------------------------------------------------------

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
    std::string name;
};
// The process with this id, if there is one (zombies included).
std::optional<ProcessInfo> processInfo(pid_t pid);
// Children of this test process called `name` (the kernel's 15-character name).
std::vector<ProcessInfo> childrenNamed(const std::string& name);
// The members of process group `group` that have not ended (zombies are left out).
std::vector<ProcessInfo> liveGroupMembers(pid_t group);

// A directory of its own for one test, removed with everything in it.
class TempDir : public TempTree {
  public:
    TempDir() : TempTree("lumeto-power") {}

    std::filesystem::path path() const { return folder(); }
    // Writes `text` to `name` in the directory with the given permissions; its path.
    std::filesystem::path write(const std::string& name, const std::string& text,
                                std::filesystem::perms permissions) const;
};

}  // namespace lumeto::testing
