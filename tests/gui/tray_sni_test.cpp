// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImage>
#include <set>
#include <string>

#include "gui/support/screen_grab.h"
#include "gui/support/status_notifier_host.h"
#include "gui/support/tray_desktop.h"
#include "gui/tray_program.h"
#include "support/mapped_libraries.h"

namespace lumeto::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Where the tests "click": near the top-right corner, where a panel's tray would be.
constexpr int clickX = 1260;
constexpr int clickY = 12;

// The watcher stand-in itself, spoken to as a tray program would.
class WatcherStandIn : public ::testing::Test {
  protected:
    // A connection of its own, standing for one tray program.
    QDBusConnection program(const QString& name) {
        // Qt keeps its connections in a process-wide table by name, and asking for a name already
        // in the table returns the existing connection. Each simulated program therefore needs a
        // name of its own to get its own unique bus name.
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
    }
    bool registerItem(QDBusConnection& connection, const QString& serviceOrPath) {
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                   QStringLiteral("/StatusNotifierWatcher"),
                                                   QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                   QStringLiteral("RegisterStatusNotifierItem"));
        call.setArguments({serviceOrPath});
        // An error reply and a missing reply both come back as a message of another type, so false
        // covers a refusal as well as a timeout.
        return connection.call(call).type() == QDBusMessage::ReplyMessage;
    }

    // The bus has to be declared before the host: the host is built on it, and the reverse order
    // of destruction takes the host down while the bus still exists.
    PrivateBus bus;
    StatusNotifierHost host{bus};
};

// A tray program may register with a bus name or with just an object path. Both have to end as one
// entry of the form name plus path, and that entry has to disappear with its connection.
TEST_F(WatcherStandIn, RecordsAnItemByBusNameOrByObjectPathOfTheCaller) {
    struct Case {
        const char* label;
        bool byPath;
    };
    const Case cases[] = {{"by bus name", false}, {"by object path", true}};
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter moves on here, so the first case uses the connection "item-0" but later
        // registers the bus name "org.example.Tray-1".
        const QString connectionName = QStringLiteral("item-%1").arg(round++);
        {
            auto connection = program(connectionName);
            ASSERT_TRUE(connection.isConnected());
            QString expected;
            if (c.byPath) {
                ASSERT_TRUE(registerItem(connection, QStringLiteral("/org/example/Tray")));
                // The call carried only a path, so the watcher has to take the bus name from the
                // sender of the message. With the unique name ":1.5" the entry reads
                // ":1.5/org/example/Tray".
                expected = connection.baseService() + QStringLiteral("/org/example/Tray");
            } else {
                const QString name = QStringLiteral("org.example.Tray-%1").arg(round);
                ASSERT_TRUE(connection.interface()->registerService(name).isValid());
                ASSERT_TRUE(registerItem(connection, name));
                // A bare bus name says nothing about the object, so the entry gets the default
                // path. The repeated registration below cuts this string at the first slash to get
                // the bare name back.
                expected = name + QStringLiteral("/StatusNotifierItem");
            }
            // A second registration of the same item changes nothing.
            ASSERT_TRUE(registerItem(connection, c.byPath ? QStringLiteral("/org/example/Tray")
                                                          : expected.section('/', 0, 0)));
            // ElementsAre wants exactly one entry, so a duplicate from the second registration
            // fails here just as a missing item would.
            EXPECT_THAT(host.registeredItems(), ElementsAre(expected));
            const auto address = parseItemEntry(expected);
            ASSERT_TRUE(address.has_value());
            EXPECT_EQ(address->path, c.byPath ? QStringLiteral("/org/example/Tray")
                                              : QStringLiteral("/StatusNotifierItem"));
        }
        // The program goes away (its last handle is gone above): so does its item.
        QDBusConnection::disconnectFromBus(connectionName);
        // The bus reports the lost connection asynchronously, so events have to be processed until
        // the entry is gone. The next case also relies on this, because it expects its own entry
        // to be the only one.
        EXPECT_TRUE(waitUntilWithEvents([&] { return host.registeredItems().isEmpty(); }));
    }
}

// The split is at the first slash: what stands before it is the bus name, and the slash with
// everything after it is the path, however many parts that path has.
TEST(WatcherEntries, SplitIntoBusNameAndPath) {
    const auto unique = parseItemEntry(QStringLiteral(":1.42/StatusNotifierItem"));
    ASSERT_TRUE(unique.has_value());
    EXPECT_EQ(unique->service, QStringLiteral(":1.42"));
    EXPECT_EQ(unique->path, QStringLiteral("/StatusNotifierItem"));
    const auto deep = parseItemEntry(QStringLiteral("org.example.App/org/example/Item"));
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->service, QStringLiteral("org.example.App"));
    EXPECT_EQ(deep->path, QStringLiteral("/org/example/Item"));
    // An entry needs both halves. A name without a path, a path without a name and an empty string
    // each give no address.
    EXPECT_FALSE(parseItemEntry(QStringLiteral("org.example.App")).has_value());
    EXPECT_FALSE(parseItemEntry(QStringLiteral("/StatusNotifierItem")).has_value());
    EXPECT_FALSE(parseItemEntry(QString()).has_value());
}

// A tray program on a desktop whose tray speaks StatusNotifierItem over D-Bus.
class TraySni : public ::testing::TestWithParam<TrayProgram> {
  protected:
    // The host is a fixture member and so exists before the program starts, which means the
    // program finds a tray at once. The result is empty when no item came, so callers check it
    // before dereferencing.
    std::optional<StatusNotifierItemAddress> startAndWaitForItem() {
        program = launchSettled(desktop, GetParam());
        return host.waitForItem();
    }

    // The order of these members matters: the host uses the desktop's session bus, and the
    // program, declared last, is destroyed first while the display and the bus are still there.
    TrayDesktop desktop;
    StatusNotifierHost host{desktop.sessionBus()};
    std::unique_ptr<SpawnedProcess> program;
};

TEST_P(TraySni, RegistersAnItemWithIconAndToolTip) {
    const auto item = startAndWaitForItem();
    ASSERT_TRUE(item.has_value()) << "no item registered with the watcher";

    EXPECT_EQ(host.itemProperty(*item, QStringLiteral("Status")).toString(),
              QStringLiteral("Active"));
    EXPECT_EQ(host.itemProperty(*item, QStringLiteral("Title")).toString(),
              QStringLiteral("Lumeto"));

    const auto images = itemImages(host.itemProperty(*item, QStringLiteral("IconPixmap")));
    ASSERT_FALSE(images.empty()) << "the icon has no pictures";
    // The pointer refers into `images`, which must stay alive and unchanged until the icon is
    // converted. Starting from the first picture is valid only because the list was just found not
    // to be empty.
    const ItemImage* largest = &images.front();
    for (const auto& image : images) {
        EXPECT_GT(image.width, 0);
        // Each pixel takes four bytes, so a 22 by 22 picture has to carry 1936 of them. Widening
        // the first factor keeps the whole product in qsizetype, the type of the size it is
        // compared with.
        EXPECT_EQ(image.bytes.size(), qsizetype{image.width} * image.height * 4);
        largest = image.width > largest->width ? &image : largest;
    }
    // What a tray host would draw, kept for a look.
    const QImage icon = toImage(*largest);
    EXPECT_FALSE(isBlank(icon)) << "the icon is empty";
    EXPECT_TRUE(saveScreenshot(icon, QString::fromStdString(GetParam().name + "_sni_icon.png")));

    const auto toolTip = itemToolTip(host.itemProperty(*item, QStringLiteral("ToolTip")));
    ASSERT_TRUE(toolTip.has_value());
    EXPECT_EQ(toolTip->title.toStdString(), GetParam().toolTip);
}

// Activation works as a toggle: the first opens the panel, the second closes it, and a third opens
// one again. The waits in between let each change take effect before the next activation is sent.
TEST_P(TraySni, ActivationOpensThePanelAndClosesItAgain) {
    const auto item = startAndWaitForItem();
    ASSERT_TRUE(item.has_value());
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty()) << "a panel before any click";

    // A host activates the item when the user clicks it, so the pointer is at the icon then.
    ASSERT_TRUE(desktop.xdotool().moveTo(clickX, clickY));
    ASSERT_TRUE(host.activate(*item, clickX, clickY));
    const auto panel = desktop.waitForWindow("Lumeto");
    ASSERT_NE(panel, 0u) << "no panel window after activation";
    const auto geometry = desktop.windows().geometry(panel);
    ASSERT_TRUE(geometry.has_value());
    // The panel's width is fixed and checked exactly, while its height only has to be positive.
    EXPECT_EQ(geometry->width, 310);
    EXPECT_GT(geometry->height, 0);

    const std::string shot =
        grabWhenDrawn(desktop.display(), GetParam().name + "_sni_panel", geometry);
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(isBlank(QImage(QString::fromStdString(shot)))) << shot;
    // Where it opened on the screen, for a look at the placement.
    EXPECT_FALSE(grabScreen(desktop.display(), GetParam().name + "_sni_screen").empty());

    ASSERT_TRUE(host.activate(*item, clickX, clickY));
    EXPECT_TRUE(desktop.waitForNoWindow("Lumeto")) << "the panel stayed open";

    // And it opens again: a new panel each time.
    ASSERT_TRUE(host.activate(*item, clickX, clickY));
    EXPECT_NE(desktop.waitForWindow("Lumeto"), 0u);
    // Onboarding was completed: no first-run window came up meanwhile.
    EXPECT_THAT(desktop.topLevelWindows("Welcome to Lumeto"), IsEmpty());
}

TEST_P(TraySni, SigtermEndsItWithExitCodeZeroAndTheItemGoes) {
    const auto item = startAndWaitForItem();
    ASSERT_TRUE(item.has_value());

    const int status = program->stop(SIGTERM);
    // The exit code can be read only from a process that exited by itself. A program that leaves
    // SIGTERM to its default action is killed by the signal and stops the test here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(waitUntilWithEvents([&] { return host.registeredItems().isEmpty(); }));
}

// Lumeto's own launch, on the same desktop: the first-run window until onboarding is completed.
class LumetoLaunch : public ::testing::Test {
  protected:
    TrayDesktop desktop;
    StatusNotifierHost host{desktop.sessionBus()};
};

TEST_F(LumetoLaunch, OpensTheFirstRunWindowWhileOnboardingIsNotCompleted) {
    // Launched directly and not through launchSettled, which would mark onboarding as completed
    // and keep the first-run window away.
    auto program = desktop.launch(LUMETO_PROGRAM);
    const auto window = desktop.waitForWindow("Welcome to Lumeto");
    ASSERT_NE(window, 0u) << "no first-run window at the first launch";
    const auto geometry = desktop.windows().geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 460);
    EXPECT_EQ(geometry->height, 480);
    const std::string shot =
        grabWhenDrawn(desktop.display(), "lumeto_first_run_at_launch", geometry);
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(isBlank(QImage(QString::fromStdString(shot))));
    // The icon is there all the same.
    EXPECT_TRUE(host.waitForItem().has_value());
    // The first-run window is still open and has "Lumeto" in its title, so this check relies on
    // the lookup not matching a mere part of a title.
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty());
}

// Until the first update check, the tray maps neither the network module nor what reads the
// feed (Qt Network, pugixml, libsodium): the check comes minutes after the start, if at all.
TEST_F(LumetoLaunch, AtStartTheTrayMapsNoUpdateLibrary) {
    auto program = launchSettled(desktop, {"lumeto", LUMETO_PROGRAM, ""});
    ASSERT_TRUE(host.waitForItem().has_value());
    const std::set<std::string> libraries = mappedLibraries(program->pid());
    EXPECT_THAT(libraries, Contains(StartsWith("lumeto-tray.so")));
    for (const char* library :
         {"lumeto-network.so", "libQt6Network.so", "libpugixml.so", "libsodium.so"}) {
        EXPECT_THAT(libraries, Not(Contains(StartsWith(library)))) << library;
    }
}

// Each test runs once per program, with the program's name as the suffix of the test name. Those
// names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Programs, TraySni, ::testing::ValuesIn(trayPrograms()), programName);

}  // namespace
}  // namespace lumeto::testing
