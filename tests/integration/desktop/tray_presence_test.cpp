// SPDX-License-Identifier: MIT
#include "platform/linux/desktop/tray_presence.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/x11/x11_tray_selection.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/xvfb_server.h"

namespace lumeto::testing {
namespace {

using linux_platform::TrayPresence;
using linux_platform::X11TraySelection;

// The XEmbed watch of `display`; none when empty (a program that does not draw on X11).
std::unique_ptr<X11TraySelection> xembedWatch(const std::string& display) {
    return display.empty() ? nullptr : std::make_unique<X11TraySelection>(display);
}

// Lets Qt deliver bus messages and socket events until `condition` holds (bounded).
bool deliverUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The test as an XEmbed tray manager on the display: owns _NET_SYSTEM_TRAY_S0 with a window of
// its own and announces itself with a MANAGER message on the root window, as a tray host does.
class TrayManager {
  public:
    explicit TrayManager(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) {
            return;
        }
        const Window root = DefaultRootWindow(display_);
        window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
        XSetSelectionOwner(display_, selection, window_, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom(display_, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = static_cast<long>(selection);
        event.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(display_, root, False, StructureNotifyMask, &event);
        XSync(display_, False);
    }
    ~TrayManager() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);  // the window goes, and the selection with it
        }
    }
    TrayManager(const TrayManager&) = delete;
    TrayManager& operator=(const TrayManager&) = delete;

    bool isOpen() const { return display_ != nullptr; }

  private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

class TrayPresenceTest : public ::testing::Test {
  protected:
    std::unique_ptr<TrayPresence> watch(const std::string& display) {
        return std::make_unique<TrayPresence>(bus.connection(QStringLiteral("presence")),
                                              xembedWatch(display), [this] { ++changes; });
    }
    std::unique_ptr<DbusMock> startWatcher(const std::string& parameters = {}) {
        DbusMock::Setup setup;
        setup.templateName = mockTemplateDir() + "/status_notifier_watcher.py";
        setup.parameters = parameters;
        setup.waitForName = "org.kde.StatusNotifierWatcher";
        return std::make_unique<DbusMock>(bus, setup);
    }

    XvfbServer x;
    PrivateBus bus;
    int changes = 0;
};

TEST_F(TrayPresenceTest, AnXEmbedTrayThatStartsEndsAndStartsAgain) {
    auto presence = watch(x.display());
    EXPECT_FALSE(presence->isAvailable());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            TrayManager manager(x.display());
            ASSERT_TRUE(manager.isOpen());
            ASSERT_TRUE(deliverUntil([&] { return presence->isAvailable(); }));
            EXPECT_TRUE(presence->hasXEmbedTray());
            EXPECT_FALSE(presence->hasStatusNotifierWatcher());
            EXPECT_EQ(changes, 2 * round + 1);
        }
        ASSERT_TRUE(deliverUntil([&] { return !presence->isAvailable(); }));
        EXPECT_EQ(changes, 2 * round + 2);
    }
}

TEST_F(TrayPresenceTest, ATrayAlreadyThereCountsFromTheStart) {
    TrayManager manager(x.display());
    ASSERT_TRUE(manager.isOpen());
    auto presence = watch(x.display());
    EXPECT_TRUE(presence->isAvailable());
    EXPECT_EQ(changes, 0);

    // A program that does not draw on X11 does not count the XEmbed tray.
    auto wayland = watch("");
    EXPECT_FALSE(wayland->isAvailable());
}

TEST_F(TrayPresenceTest, AStatusNotifierWatcherThatStartsEndsAndStartsAgain) {
    auto presence = watch("");
    EXPECT_FALSE(presence->isAvailable());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto watcher = startWatcher();
        ASSERT_TRUE(deliverUntil([&] { return presence->isAvailable(); }));
        EXPECT_TRUE(presence->hasStatusNotifierWatcher());
        watcher.reset();
        ASSERT_TRUE(deliverUntil([&] { return !presence->isAvailable(); }));
    }
    EXPECT_EQ(changes, 4);

    // Already there at the start; either kind of tray is enough, and only a change of the
    // answer is told.
    auto watcher = startWatcher();
    ASSERT_TRUE(deliverUntil([&] { return presence->isAvailable(); }));
    auto both = std::make_unique<TrayPresence>(bus.connection(QStringLiteral("both")),
                                               xembedWatch(x.display()), [this] { ++changes; });
    EXPECT_TRUE(both->isAvailable());
    {
        TrayManager manager(x.display());
        ASSERT_TRUE(deliverUntil([&] { return both->hasXEmbedTray(); }));
    }
    ASSERT_TRUE(deliverUntil([&] { return !both->hasXEmbedTray(); }));
    EXPECT_TRUE(both->isAvailable());
    EXPECT_EQ(changes, 4 + 1);  // `presence` saw the watcher come; `both` saw no change
}

// A watcher that no host (no panel) has registered with shows nothing: it counts once a host
// registers, whether it was there at the start or came later.
TEST_F(TrayPresenceTest, AWatcherWithoutAHostIsNoTrayUntilOneRegisters) {
    for (const bool watcherFirst : {true, false}) {
        SCOPED_TRACE(watcherFirst ? "watcher before" : "watcher after");
        changes = 0;
        std::unique_ptr<DbusMock> watcher;
        std::unique_ptr<TrayPresence> presence;
        if (watcherFirst) {
            watcher = startWatcher(R"({"HostRegistered": false})");
            presence = watch("");
        } else {
            presence = watch("");
            watcher = startWatcher(R"({"HostRegistered": false})");
        }
        // Give a late watcher's answer the time to arrive.
        deliverUntil([&] { return false; }, std::chrono::milliseconds(500));
        EXPECT_FALSE(presence->isAvailable());

        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                   QStringLiteral("/StatusNotifierWatcher"),
                                                   QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                   QStringLiteral("RegisterStatusNotifierHost"));
        call << QStringLiteral("org.kde.StatusNotifierHost-1");
        ASSERT_EQ(bus.connection(QStringLiteral("host")).call(call).type(),
                  QDBusMessage::ReplyMessage);
        ASSERT_TRUE(deliverUntil([&] { return presence->isAvailable(); }));
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(TrayPresenceTest, NoBusAndNoDisplayMeanNoTray) {
    TrayPresence presence(QDBusConnection(QStringLiteral("not connected")), xembedWatch(":9999"),
                          [this] { ++changes; });
    EXPECT_FALSE(presence.isAvailable());
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace lumeto::testing
