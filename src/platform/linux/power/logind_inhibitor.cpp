// SPDX-License-Identifier: MIT
#include "platform/linux/power/logind_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace lumeto::linux_platform {

namespace {

// Holds logind inhibitors as open file descriptors: Inhibit on the system bus returns one, and
// closing it gives the inhibitor up. So create() waits for a reply, whereas release() finishes on
// the spot without a call. Each id also keeps the `what` and `why` it was made with, because after
// logind comes back checkListed() compares them with its list to learn which inhibitors are still
// there. Ids not found are marked lost, but their descriptors stay open until release() or the
// destructor closes them.
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString who = QStringLiteral("Lumeto");

// Linux closes the descriptor even when close() is interrupted, so EINTR counts as closed.
bool closeDescriptor(int fd) {
    return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus) : bus_(std::move(systemBus)) {
    bus_.watchOwner(service, [this](bool appeared) {
        // While logind is away nobody can say; the one that comes back does.
        if (appeared) {
            checkListed();
        }
    });
}

LogindInhibitor::~LogindInhibitor() {
    // Closing is all it takes, so this works even when the bus or logind is gone.
    for (const auto& [id, held] : held_.takeAll()) {
        closeDescriptor(held.fd);
    }
}

bool LogindInhibitor::isAvailable() {
    return bus_.hasOwner(service);
}

void LogindInhibitor::create(AssertionType type, int /*level*/, const std::string& name,
                             Created done) {
    // The reply could not carry the descriptor over such a connection. The failure is answered at
    // once, so `done` runs before create() returns.
    if (!bus_.canPassFileDescriptors()) {
        answerCreated(done, {assertionServiceFailed, 0});
        return;
    }
    const QString what = type == AssertionType::preventUserIdleDisplaySleep
                             ? QStringLiteral("idle")
                             : QStringLiteral("sleep");
    const QString why = QString::fromStdString(name);
    bus_.call(service, path, interface, QStringLiteral("Inhibit"),
              {what, who, why, QStringLiteral("block")},
              [this, what, why, done = std::move(done)](const QDBusMessage& reply) {
                  if (reply.type() != QDBusMessage::ReplyMessage ||
                      reply.signature() != QStringLiteral("h")) {
                      answerCreated(done, {assertionServiceFailed, 0});
                      return;
                  }
                  const auto received =
                      reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
                  // The signature only promises a descriptor argument; the descriptor itself may
                  // still be unusable.
                  if (!received.isValid()) {
                      answerCreated(done, {assertionServiceFailed, 0});
                      return;
                  }
                  // Our own copy outlives the reply's. Close-on-exec, so that no child we
                  // start (the keep-awake process among them) keeps the inhibitor alive after
                  // we release it.
                  const int fd = ::fcntl(received.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
                  // The copy can fail, for one when the process has no descriptors left. The
                  // reply's own descriptor then closes with the reply, and no inhibitor stays
                  // behind. The lower bound of 3 keeps the copy off the standard streams.
                  if (fd < 0) {
                      answerCreated(done, {assertionServiceFailed, 0});
                      return;
                  }
                  // From here on the table owns the descriptor, and whoever takes the entry out
                  // has to close it.
                  answerCreated(done, {0, held_.add(Held{fd, what, why})});
              });
}

void LogindInhibitor::release(std::uint32_t id, Released done) {
    const auto held = held_.take(id);
    if (!held) {
        answerReleased(done, assertionNotHeld);
        return;
    }
    const bool closed = closeDescriptor(held->fd);
    // A lost entry's descriptor is still open in this process, so it is closed like the others.
    // The result of that close does not matter then, as the inhibitor was already gone. `done`
    // runs before release() returns.
    answerReleased(done, closed || held->lost ? 0 : assertionServiceFailed);
}

bool LogindInhibitor::isHeld(std::uint32_t id) const {
    const Held* held = held_.find(id);
    return held != nullptr && !held->lost;
}

// Runs when logind gets a new owner. The ids are not written off at once, as logind itself can say
// which inhibitors it still has. Until the answer comes, isHeld() goes on reporting them as held.
void LogindInhibitor::checkListed() {
    bus_.call(service, path, interface, QStringLiteral("ListInhibitors"), {},
              [this](const QDBusMessage& reply) {
                  // (what, who, why, mode, uid, pid) for every inhibitor logind holds.
                  std::vector<std::pair<QString, QString>> listed;
                  const bool answered = reply.type() == QDBusMessage::ReplyMessage &&
                                        reply.signature() == QStringLiteral("a(ssssuu)");
                  if (answered) {
                      // The structure arrives undecoded, and the fields have to be read in the
                      // order of the signature, including those that are not used.
                      const auto list = reply.arguments().constFirst().value<QDBusArgument>();
                      list.beginArray();
                      while (!list.atEnd()) {
                          QString what, whoListed, why, mode;
                          uint uid = 0, pid = 0;
                          list.beginStructure();
                          list >> what >> whoListed >> why >> mode >> uid >> pid;
                          list.endStructure();
                          // Inhibitors of other programs are left out, so one with the same `what`
                          // and `why` cannot stand in for ours.
                          if (whoListed == who) {
                              listed.emplace_back(what, why);
                          }
                      }
                      list.endArray();
                  }
                  // Without an answer nothing says they survived: take them again.
                  for (auto& [id, held] : held_.all()) {
                      const auto found = std::find(listed.begin(), listed.end(),
                                                   std::make_pair(held.what, held.why));
                      if (found == listed.end()) {
                          held.lost = true;
                      } else {
                          // Each listed entry vouches for one id only. If two ids share the same
                          // `what` and `why` and logind lists one such inhibitor, the lower id
                          // stays held and the other becomes lost.
                          listed.erase(found);
                      }
                  }
              });
}

}  // namespace lumeto::linux_platform
