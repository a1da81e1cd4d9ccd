// SPDX-License-Identifier: MIT
#include "app/session_modules.h"
#include "app/tray_app.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <string>

namespace lumeto {
namespace {

// Checks which Qt platforms the tray app may start with, first as a pure choice and then against
// real environment variables. The table feeds guiPlatformsFor plain DisplayFacts, so no display is
// needed here. The EnvironmentTest cases below set the variables, let probeDisplays try the
// displays they name and read the reason that canOpenDisplay writes. That fixture records each old
// value before changing it and puts it back afterwards, so the tests don't affect one another.
TEST(GuiPlatforms, OnlyWhatCanOpenInQtsOwnOrder) {
    struct Case {
        const char* label;
        DisplayFacts facts;
        std::string expected;
    };
    // The four flags share one type, so a swapped pair would still compile. Their order is Wayland
    // session, GNOME, X11 opens, Wayland opens.
    auto facts = [](const char* requested, bool waylandSession, bool gnome, bool x11,
                    bool wayland) {
        return DisplayFacts{requested, waylandSession, gnome, x11, wayland};
    };
    // With both displays open the session decides the order: "xcb;wayland" outside Wayland,
    // "wayland;xcb" inside it, and "xcb;wayland" again under GNOME. A request comes back whole or
    // not at all: "wayland;xcb" with X11 alone keeps both names, while "xcb" with Wayland alone
    // gives an empty string rather than a fallback.
    const Case cases[] = {
        {"nothing opens", facts("", false, false, false, false), ""},
        {"X11 session", facts("", false, false, true, false), "xcb"},
        {"X11 session that also has a Wayland socket", facts("", false, false, true, true),
         "xcb;wayland"},
        {"Wayland session with Xwayland", facts("", true, false, true, true), "wayland;xcb"},
        {"Wayland session without Xwayland", facts("", true, false, false, true), "wayland"},
        {"Wayland session, Qt cannot speak Wayland", facts("", true, false, true, false), "xcb"},
        {"GNOME on Wayland prefers Xwayland", facts("", true, true, true, true), "xcb;wayland"},
        {"GNOME on Wayland without Xwayland", facts("", true, true, false, true), "wayland"},
        {"the user's choice is kept", facts("wayland", true, false, true, true), "wayland"},
        {"the user's list is kept while one entry works",
         facts("wayland;xcb", false, false, true, false), "wayland;xcb"},
        {"the user's choice with arguments", facts("xcb:nograb", false, false, true, false),
         "xcb:nograb"},
        {"the user's choice cannot open", facts("xcb", true, false, false, true), ""},
        {"platforms without a display need no check",
         facts("offscreen", false, false, false, false), "offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(guiPlatformsFor(c.facts), c.expected);
    }
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentTest : public ::testing::Test {
  protected:
    // The old value has to be saved before the write; afterwards it would be lost.
    void set(const char* name, const QByteArray& value) {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        remember(name);
        qunsetenv(name);
    }
    // GoogleTest runs this after a failed ASSERT too. A variable that was unset before is removed
    // again, since an empty value is not the same as an absent one.
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) {
                qputenv(name.c_str(), *value);
            } else {
                qunsetenv(name.c_str());
            }
        }
    }

  private:
    // Just the first change of a name is recorded. A test that sets QT_QPA_PLATFORM to "offscreen"
    // and then to "xcb" would otherwise save "offscreen" as an old value and leave it set for
    // later tests.
    void remember(const char* name) {
        for (const auto& entry : saved_) {
            if (entry.first == name) {
                return;
            }
        }
        // qgetenv gives an empty array for an unset variable as well, so the separate check is
        // what keeps "unset" apart from "set to nothing".
        std::optional<QByteArray> value;
        if (qEnvironmentVariableIsSet(name)) {
            value = qgetenv(name);
        }
        saved_.emplace_back(name, value);
    }
    std::vector<std::pair<std::string, std::optional<QByteArray>>> saved_;
};

TEST_F(EnvironmentTest, DisplaysThatDoNotAnswerAreReportedByName) {
    // The folder is new and empty, so a relative socket name can't resolve to a compositor that is
    // really running.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    unset("QT_QPA_PLATFORM");
    set("DISPLAY", ":4242");
    set("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    set("WAYLAND_DISPLAY", "wayland-7");  // no such socket in the runtime folder
    set("XDG_SESSION_TYPE", "wayland");
    set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");

    // The session and GNOME flags come from the variables' text, so they hold although neither
    // display answers. "ubuntu:GNOME" counts as GNOME because one entry of the list names it.
    const DisplayFacts facts = probeDisplays(linkedSessionModules());
    EXPECT_EQ(facts.requestedPlatforms, "");
    EXPECT_TRUE(facts.waylandSession);
    EXPECT_TRUE(facts.gnome);
    EXPECT_FALSE(facts.x11Opens);
    EXPECT_FALSE(facts.waylandOpens);

    std::string whyNot;
    EXPECT_FALSE(canOpenDisplay(linkedSessionModules(), whyNot));
    EXPECT_EQ(whyNot, "cannot open the display (DISPLAY=:4242, WAYLAND_DISPLAY=wayland-7)");
}

TEST_F(EnvironmentTest, AWaylandSocketThatDoesNotListenIsNoDisplay) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // A socket file nobody listens on any more.
    const std::string path = runtime.filePath(QStringLiteral("wayland-3")).toStdString();
    // bind() creates the socket file, and closing the descriptor does not delete it. As listen()
    // is never called, the path exists but a connection to it is refused, so a check for the file
    // alone would wrongly pass.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte brings the string's terminating zero along.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(fd);

    unset("QT_QPA_PLATFORM");
    // Without DISPLAY there is no X11 to fall back on, and the message below names WAYLAND_DISPLAY
    // alone.
    unset("DISPLAY");
    set("WAYLAND_DISPLAY", QByteArray::fromStdString(path));  // an absolute path is taken as is
    EXPECT_FALSE(probeDisplays(linkedSessionModules()).waylandOpens);
    std::string whyNot;
    EXPECT_FALSE(canOpenDisplay(linkedSessionModules(), whyNot));
    EXPECT_EQ(whyNot, "cannot open the display (WAYLAND_DISPLAY=" + path + ")");
}

TEST_F(EnvironmentTest, APlatformChosenByTheUserThatNeedsNoDisplayIsTrusted) {
    set("QT_QPA_PLATFORM", "offscreen");
    unset("DISPLAY");
    unset("WAYLAND_DISPLAY");
    // The old text shows that success clears the string rather than leaving an earlier reason in
    // it.
    std::string whyNot = "stale";
    EXPECT_TRUE(canOpenDisplay(linkedSessionModules(), whyNot));
    EXPECT_EQ(whyNot, "");

    set("QT_QPA_PLATFORM", "xcb");
    // With both display variables still unset, "xcb" has nothing to connect to. The message lists
    // the variables that are set, here the request alone.
    EXPECT_FALSE(canOpenDisplay(linkedSessionModules(), whyNot));
    EXPECT_EQ(whyNot, "cannot open the display (QT_QPA_PLATFORM=xcb)");
}

}  // namespace
}  // namespace lumeto
