// SPDX-License-Identifier: MIT
#include "power_test_support.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/integration/wait_with_events.h"

namespace lumeto::testing {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString gnomeService = QStringLiteral("org.gnome.SessionManager");
const QString kdeService = QStringLiteral("org.freedesktop.PowerManagement");

// The reply's first argument as a D-Bus argument, for reading a structured value.
QDBusArgument firstArgument(const QVariantList& reply) {
    // An empty list has no first element to take, so a reply without arguments becomes an
    // exception that names the problem.
    if (reply.isEmpty()) {
        throw std::runtime_error("the reply has no arguments");
    }
    return reply.constFirst().value<QDBusArgument>();
}

}  // namespace

AssertionResult createNow(PowerAssertions& assertions, AssertionType type,
                          const std::string& name) {
    // Empty means "not answered yet", which keeps a late answer distinct from one that carries a
    // failure code. A failure is returned like any other result; only silence throws.
    std::optional<AssertionResult> answer;
    assertions.create(type, PowerAssertions::levelOn, name,
                      [&answer](AssertionResult result) { answer = result; });
    // The adapters' own timeout ends every call well before this.
    if (!waitUntilWithEvents([&] { return answer.has_value(); }, std::chrono::seconds(30))) {
        throw std::runtime_error("create() never answered");
    }
    return *answer;
}

std::int32_t releaseNow(PowerAssertions& assertions, std::uint32_t id) {
    std::optional<std::int32_t> answer;
    assertions.release(id, [&answer](std::int32_t code) { answer = code; });
    if (!waitUntilWithEvents([&] { return answer.has_value(); }, std::chrono::seconds(30))) {
        throw std::runtime_error("release() never answered");
    }
    return *answer;
}

QDBusConnection adapterBus(const PrivateBus& bus) {
    return bus.connection(QStringLiteral("adapter"));
}

DbusMock startLogind(const PrivateBus& systemBus) {
    DbusMock::Setup setup;
    setup.templateName = "logind";
    setup.systemBus = true;
    setup.waitForName = logindService.toStdString();
    return DbusMock(systemBus, setup);
}

std::vector<LogindEntry> logindInhibitors(const PrivateBus& systemBus) {
    // This asks logind itself over the "test" connection, not through the mock's control call as
    // the GNOME and KDE readers do. The call blocks for up to 10 seconds, and an error reply
    // throws, so a failed query can't pass for an empty list.
    auto message = QDBusMessage::createMethodCall(logindService, logindPath,
                                                  QStringLiteral("org.freedesktop.login1.Manager"),
                                                  QStringLiteral("ListInhibitors"));
    const QDBusMessage reply =
        systemBus.connection(QStringLiteral("test")).call(message, QDBus::Block, 10'000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error("ListInhibitors failed: " + reply.errorMessage().toStdString());
    }
    std::vector<LogindEntry> entries;
    // The const matters: QDBusArgument overloads beginStructure, endStructure and endArray, and
    // the const versions read while the others write. The other two readers depend on the same
    // thing.
    const QDBusArgument list = firstArgument(reply.arguments());
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        // Fields come off the wire in the order of the structure's signature, so this sequence and
        // these types must match it. The uid and pid are read but not kept.
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        entries.push_back(
            {what.toStdString(), who.toStdString(), why.toStdString(), mode.toStdString()});
    }
    list.endArray();
    return entries;
}

bool logindHoldsNothing(const PrivateBus& systemBus) {
    return logindInhibitors(systemBus).empty();
}

DbusMock startGnomeSession(const PrivateBus& sessionBus, const std::string& parameters) {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/gnome_session_manager.py";
    setup.parameters = parameters;
    setup.waitForName = gnomeService.toStdString();
    return DbusMock(sessionBus, setup);
}

std::vector<GnomeEntry> gnomeInhibitors(const DbusMock& mock) {
    std::vector<GnomeEntry> entries;
    const QDBusArgument list =
        firstArgument(mock.control(gnomeService, QStringLiteral("/org/gnome/SessionManager"),
                                   QStringLiteral("GetActiveInhibitors")));
    list.beginArray();
    while (!list.atEnd()) {
        uint cookie = 0, xid = 0, flags = 0;
        QString appId, reason;
        list.beginStructure();
        // The order differs from the struct a reader might expect: the window id sits between the
        // application id and the reason, and the flags come last.
        list >> cookie >> appId >> xid >> reason >> flags;
        list.endStructure();
        entries.push_back({cookie, appId.toStdString(), xid, reason.toStdString(), flags});
    }
    list.endArray();
    return entries;
}

DbusMock startKde(const PrivateBus& sessionBus, const std::string& parameters) {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/kde_power_management.py";
    setup.parameters = parameters;
    setup.waitForName = kdeService.toStdString();
    DbusMock mock(sessionBus, setup);
    // The setup waits for one name only, so the second is awaited here. The check is a plain text
    // search: {"ScreenSaver": false} skips the wait, and the single space after the colon is part
    // of the match.
    if (parameters.find(R"("ScreenSaver": false)") == std::string::npos &&
        !sessionBus.waitForService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        throw std::runtime_error("the KDE mock did not take org.freedesktop.ScreenSaver");
    }
    return mock;
}

std::vector<KdeEntry> kdeInhibitors(const DbusMock& mock, const QString& interface) {
    std::vector<KdeEntry> entries;
    // The service and path stay the same for both KDE interfaces; the interface name travels as an
    // argument and selects whose inhibitors are listed.
    const QDBusArgument list = firstArgument(
        mock.control(kdeService, QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
                     QStringLiteral("GetActiveInhibitors"), {interface}));
    list.beginArray();
    while (!list.atEnd()) {
        uint cookie = 0;
        QString application, reason;
        list.beginStructure();
        list >> cookie >> application >> reason;
        list.endStructure();
        entries.push_back({cookie, application.toStdString(), reason.toStdString()});
    }
    list.endArray();
    return entries;
}

std::optional<ProcessInfo> processInfo(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // A process that has ended, or never existed, has no stat file to read, so the failed read is
    // the "no such process" answer.
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    // "pid (name) state ppid pgrp ..."; the name may hold spaces and parentheses.
    const auto open = text.find('(');
    // Searching from the end keeps a parenthesis inside the name from cutting it short. For "42
    // (a) b) S 1 42", open is 3 and close is 8, so the name is the 4 characters "a) b" and the
    // rest parses as state S, parent 1, group 42.
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) {
        return std::nullopt;
    }
    ProcessInfo info;
    info.pid = pid;
    info.name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    rest >> info.state >> info.parent >> info.group;
    return info;
}

namespace {

std::vector<ProcessInfo> allProcesses() {
    std::vector<ProcessInfo> result;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Entries such as "self" or "meminfo" are not processes, and std::stol would throw on
        // them.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process can end between the directory listing and this read; it is then left out
        // instead of failing the scan.
        if (auto info = processInfo(static_cast<pid_t>(std::stol(name)))) {
            result.push_back(*info);
        }
    }
    return result;
}

}  // namespace

std::vector<ProcessInfo> childrenNamed(const std::string& name) {
    std::vector<ProcessInfo> result;
    for (const auto& info : allProcesses()) {
        // Only direct children match, and zombies count, so an empty result also means that ended
        // children have been reaped. The name must equal the kernel's shortened form:
        // "systemd-inhibit" is exactly 15 characters and fits whole.
        if (info.parent == getpid() && info.name == name) {
            result.push_back(info);
        }
    }
    return result;
}

std::vector<ProcessInfo> liveGroupMembers(pid_t group) {
    std::vector<ProcessInfo> result;
    for (const auto& info : allProcesses()) {
        // Z is a zombie and X a dead process: both can still show up in /proc although they no
        // longer run.
        if (info.group == group && info.state != 'Z' && info.state != 'X') {
            result.push_back(info);
        }
    }
    return result;
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& text,
                                     std::filesystem::perms permissions) const {
    const std::filesystem::path file = TempTree::write(name, text);
    // Permissions are set after the text is written, so a read-only mode doesn't get in the way of
    // writing. They replace the file's whole mode and are not narrowed by the umask.
    std::filesystem::permissions(file, permissions);
    return file;
}

}  // namespace lumeto::testing
