// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_permission.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

using linux_platform::UinputPermission;
using linux_platform::UinputPermissionPaths;
using linux_platform::UinputPermissionSystem;

// Checks when UinputPermission reports access, when it starts the helper through pkexec and which
// help page it points to. Each test but the last sets the fields of a FakeSystem, hands its
// callbacks to the permission object, then compares the answers with the programs the fake
// recorded. The callbacks read the fake's fields at call time, so a test can change a field
// halfway through and the next request sees it.
const std::string kHelper = "/usr/libexec/lumeto/lumeto-install-udev-rule";
const std::string kInstalledPage = "/usr/share/doc/lumeto/help/uinput.html";
const std::string kSourcePage = "/home/dev/lumeto/docs/help/uinput.html";

// A system whose answers the test sets; it records every program started and keeps the exit
// callbacks so the test decides when a helper ends.
struct FakeSystem {
    // The defaults describe a system without access but with everything a prompted request needs,
    // so a test changes only what its case is about.
    bool writable = false;
    std::optional<std::string> pkexec = "/usr/bin/pkexec";
    std::set<std::string> executables{kHelper};
    std::set<std::string> files{kInstalledPage, kSourcePage};
    // While set, each launch reports this text as its error and records nothing.
    std::optional<std::string> launchFailure;

    std::vector<std::vector<std::string>> launched;
    // Runs parallel to launched: calling entry i plays the end of the program in launched[i].
    std::vector<std::function<void()>> exitCallbacks;

    // Every callback captures this, so the fake must stay in place and outlive any use of the
    // returned callbacks. A copy of the fake would not be the one they read.
    UinputPermissionSystem system() {
        UinputPermissionSystem s;
        s.uinputWritable = [this] { return writable; };
        s.findPkexec = [this] { return pkexec; };
        s.isExecutable = [this](const std::string& path) { return executables.count(path) > 0; };
        s.isFile = [this](const std::string& path) { return files.count(path) > 0; };
        s.launch = [this](const std::vector<std::string>& arguments,
                          std::function<void()> onExit) -> std::optional<std::string> {
            // A failed start returns before recording, so launched counts successful starts only
            // and onExit is dropped without being called.
            if (launchFailure) {
                return launchFailure;
            }
            launched.push_back(arguments);
            exitCallbacks.push_back(std::move(onExit));
            return std::nullopt;
        };
        return s;
    }
};

// The order of the pages matters: the installed copy comes first and wins while both exist.
UinputPermissionPaths testPaths() {
    return UinputPermissionPaths{kHelper, {kInstalledPage, kSourcePage}};
}

// Trust equals write access in every row, including the one that launches: starting the helper
// does not turn that request's answer into true. A launch needs four things together: no access,
// permission to prompt, pkexec and an executable helper.
TEST(UinputPermissionTest, TrustFollowsWriteAccessAndOnlyAPromptedRequestRunsTheHelper) {
    struct Case {
        const char* name;
        bool writable;
        bool hasPkexec;
        bool helperInstalled;
        bool mayPrompt;
        bool expectLaunch;
    };
    const Case cases[] = {
        {"writable, silent", true, true, true, false, false},
        {"writable, prompted", true, true, true, true, false},
        {"writable, no pkexec, prompted", true, false, true, true, false},
        {"missing, silent", false, true, true, false, false},
        {"missing, prompted", false, true, true, true, true},
        {"missing, no pkexec, prompted", false, false, true, true, false},
        {"missing, no pkexec, silent", false, false, true, false, false},
        {"missing, helper not installed, prompted", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        fake.writable = c.writable;
        if (!c.hasPkexec) {
            fake.pkexec.reset();
        }
        if (!c.helperInstalled) {
            fake.executables.clear();
        }
        UinputPermission permission(testPaths(), fake.system());

        EXPECT_EQ(permission.isTrusted(c.mayPrompt), c.writable);
        if (c.expectLaunch) {
            ASSERT_EQ(fake.launched.size(), 1u);
            // Comparing the whole vector also proves that the helper gets no further arguments.
            EXPECT_EQ(fake.launched[0], (std::vector<std::string>{"/usr/bin/pkexec", kHelper}));
            EXPECT_TRUE(permission.helperRunning());
        } else {
            EXPECT_TRUE(fake.launched.empty());
            EXPECT_FALSE(permission.helperRunning());
        }
        // The help page is the settings page whatever the case.
        EXPECT_EQ(permission.settingsURL(), "file://" + kInstalledPage);
        // What the first-run window offers: the button installs the rule only where it can.
        EXPECT_EQ(permission.canInstallRule(), c.hasPkexec && c.helperInstalled);
    }
}

// Walks one permission object through two helper runs, with the exit callbacks called by hand to
// end each one.
TEST(UinputPermissionTest, OneHelperAtATimeAndAnotherOnceItHasEnded) {
    FakeSystem fake;
    UinputPermission permission(testPaths(), fake.system());

    EXPECT_FALSE(permission.isTrusted(true));
    // The user clicks again while the password prompt is still up.
    EXPECT_FALSE(permission.isTrusted(true));
    // The second request came before any exit callback, so it must not add a launch.
    ASSERT_EQ(fake.launched.size(), 1u);

    // The user cancelled: the helper ends, access is still missing, a new request asks again.
    fake.exitCallbacks.at(0)();
    EXPECT_FALSE(permission.helperRunning());
    EXPECT_FALSE(permission.isTrusted(true));
    EXPECT_EQ(fake.launched.size(), 2u);

    // This time the rule was installed.
    fake.exitCallbacks.at(1)();
    // Access is granted by changing the field, not by the helper ending: after the first exit the
    // answer was still false. With access present, the prompted request leaves the count at 2.
    fake.writable = true;
    EXPECT_TRUE(permission.isTrusted(true));
    EXPECT_EQ(fake.launched.size(), 2u);
}

// A failed start must not leave the object waiting, since no exit callback would ever come to
// clear that state.
TEST(UinputPermissionTest, AHelperThatCannotStartIsNotWaitedFor) {
    FakeSystem fake;
    fake.launchFailure = "Failed to start /usr/bin/pkexec: Permission denied";
    UinputPermission permission(testPaths(), fake.system());

    EXPECT_FALSE(permission.isTrusted(true));
    EXPECT_FALSE(permission.helperRunning());
    EXPECT_EQ(permission.lastLaunchFailure(), fake.launchFailure);

    // The next request tries again.
    fake.launchFailure.reset();
    EXPECT_FALSE(permission.isTrusted(true));
    EXPECT_EQ(fake.launched.size(), 1u);
    // The successful start also clears the earlier failure text.
    EXPECT_EQ(permission.lastLaunchFailure(), std::nullopt);
}

// The exit callback may come after the permission object is gone.
TEST(UinputPermissionTest, AHelperEndingAfterThePermissionIsGoneIsHarmless) {
    // Declared outside the inner block so that the stored exit callback survives the permission
    // object.
    FakeSystem fake;
    {
        UinputPermission permission(testPaths(), fake.system());
        permission.isTrusted(true);
    }
    ASSERT_EQ(fake.exitCallbacks.size(), 1u);
    // Nothing is compared afterwards; the test passes if this call returns normally.
    fake.exitCallbacks[0]();
}

// Pages are tried in list order and the first one that is a file is returned. With only the source
// copy in files, the second entry is chosen; with none, there is no URL. In the escaping case the
// space becomes %20 and # becomes %23, while the slashes stay.
TEST(UinputPermissionTest, SettingsPageIsTheFirstCopyFoundAsAFileUrl) {
    struct Case {
        const char* name;
        std::vector<std::string> pages;
        std::set<std::string> files;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"installed",
         {kInstalledPage, kSourcePage},
         {kInstalledPage, kSourcePage},
         "file://" + kInstalledPage},
        {"run from the build folder",
         {kInstalledPage, kSourcePage},
         {kSourcePage},
         "file://" + kSourcePage},
        {"no copy anywhere", {kInstalledPage, kSourcePage}, {}, std::nullopt},
        {"characters a URL must escape",
         {"/opt/my apps/help#1/uinput.html"},
         {"/opt/my apps/help#1/uinput.html"},
         "file:///opt/my%20apps/help%231/uinput.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        fake.files = c.files;
        UinputPermission permission(UinputPermissionPaths{kHelper, c.pages}, fake.system());
        EXPECT_EQ(permission.settingsURL(), c.expected);
    }
}

// Uses the configured paths and the real system, so it needs a help page on the machine running
// it. The folder varies, so only the start and the end part of the URL are checked.
TEST(UinputPermissionTest, AProgramRunFromItsBuildFolderFindsTheHelpPage) {
    UinputPermission permission(UinputPermissionPaths::configured(),
                                UinputPermissionSystem::real());
    const std::optional<std::string> url = permission.settingsURL();
    ASSERT_TRUE(url.has_value());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(url->rfind("file:///", 0), 0u) << *url;
    EXPECT_NE(url->find("/help/uinput.html"), std::string::npos) << *url;
}

}  // namespace
}  // namespace lumeto::testing
