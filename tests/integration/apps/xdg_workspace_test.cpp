// SPDX-License-Identifier: MIT
#include "platform/linux/apps/xdg_workspace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "integration/apps/stand_in_app.h"
#include "support/integration/spawned_process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "support/wait_until.h"

namespace lumeto::testing {
namespace {

using linux_platform::XdgWorkspace;

// Takes a fresh list on each call, so it can be polled. An application may still be listed after
// it ended, marked as terminated, and that does not count as running.
bool isRunning(XdgWorkspace& workspace, const std::string& identifier) {
    for (const RunningApplication& app : workspace.runningApplications()) {
        if (app.bundleIdentifier == identifier && !app.isTerminated) {
            return true;
        }
    }
    return false;
}

// Signal 0 delivers nothing and only checks that the pid can be signalled. A zombie still passes,
// so this turns false only once the process has been reaped.
bool processExists(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// The Teams client installed in temporary XDG folders, its Exec being a stand-in script.
class XdgWorkspaceTest : public ::testing::Test {
  protected:
    // Home and data folders all point into the temporary tree before any test makes a workspace,
    // so applications installed on the machine cannot influence the results.
    XdgWorkspaceTest() {
        environment.set("HOME", tree.mkdir("home"));
        environment.set("XDG_DATA_HOME", tree.mkdir("data-home"));
        // The entry goes into the second of the two folders, so the search has to go on past the
        // first, which has no applications.
        environment.set("XDG_DATA_DIRS",
                        tree.mkdir("vendor/share") + ":" + tree.mkdir("system/share"));
        entryPath = tree.write("system/share/applications/teams-for-linux.desktop",
                               "[Desktop Entry]\nType=Application\nName=Teams for Linux\n"
                               "Exec=" +
                                   app.program() + " %U\nTryExec=" + app.program() + "\n");
    }

    // `app` comes after `tree` and is therefore destroyed first: its destructor reads the pids to
    // kill from a log kept inside the tree.
    TempTree tree;
    ScopedEnvironment environment;
    StandInApp app{tree, "teams-for-linux"};
    std::string entryPath;
};

TEST_F(XdgWorkspaceTest, FindsTheTeamsClientInTheXdgDataFolders) {
    XdgWorkspace workspace;
    // Both Teams bundle identifiers and the desktop file's own name lead to the same entry.
    EXPECT_EQ(workspace.applicationLocation("com.microsoft.teams2"), entryPath);
    EXPECT_EQ(workspace.applicationLocation("com.microsoft.teams"), entryPath);
    EXPECT_EQ(workspace.applicationLocation("teams-for-linux"), entryPath);
    EXPECT_EQ(workspace.applicationLocation("org.example.Missing"), std::nullopt);

    // The Flatpak client in the user's exports is found once the packaged one is gone.
    const auto flatpak = tree.write(
        "data-home/flatpak/exports/share/applications/"
        "com.github.IsmaelMartinez.teams_for_linux.desktop",
        "[Desktop Entry]\nType=Application\nName=Teams for Linux\nExec=flatpak run x\n");
    // The packaged file stays on disk. An entry of the same name with Hidden=true in the user's
    // data folder, which ranks before the system ones, masks it as if it were removed.
    tree.write("data-home/applications/teams-for-linux.desktop",
               "[Desktop Entry]\nType=Application\nName=Teams for Linux\nHidden=true\n");
    // A second workspace, made after the files changed, keeps the result independent of anything
    // the first one may have remembered.
    XdgWorkspace afterRemoval;
    EXPECT_EQ(afterRemoval.applicationLocation("com.microsoft.teams2"), flatpak);
}

TEST_F(XdgWorkspaceTest, LaunchesInTheBackgroundAndSeesTheAppRunningUntilItIsKilled) {
    XdgWorkspace workspace;
    ASSERT_FALSE(isRunning(workspace, "com.microsoft.teams2"));

    LaunchOutcome outcome;
    workspace.openApplicationInBackground(entryPath, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error(), std::nullopt);
    ASSERT_TRUE(outcome.application().has_value());
    EXPECT_EQ(outcome.application()->bundleIdentifier, "com.microsoft.teams2");

    // The completion reports that the process was started, which can be before the script has
    // written its line, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return app.starts().size() == 1; }));
    const pid_t pid = app.pids().front();
    // The Exec line holds only %U, which expands to nothing without a URL, so --minimized was
    // added by the workspace for this client. The pid stays valid after the script's exec, which
    // keeps the process.
    EXPECT_EQ(app.starts().front(), std::to_string(pid) + " --minimized");
    EXPECT_EQ(::getsid(pid), pid);  // a session of its own
    EXPECT_TRUE(waitUntil([&] { return isRunning(workspace, "com.microsoft.teams2"); }));

    ::kill(pid, SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return !isRunning(workspace, "com.microsoft.teams2"); }));
    // Reaped: no zombie is left behind.
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));
}

// Launches still under way when the workspace goes (a quit right after a check) are waited
// for: every completion has run by the end of the destructor, none later on a thread left
// behind.
TEST_F(XdgWorkspaceTest, DestroyingTheWorkspaceWaitsForLaunchesUnderWay) {
    // Atomic because completions may run on other threads, and declared outside the block so that
    // they outlive the workspace whose callbacks refer to them.
    std::atomic<int> completed{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int> lateCompletions{0};
    {
        XdgWorkspace workspace;
        for (int i = 0; i < 5; ++i) {
            workspace.openApplicationInBackground(
                entryPath, [&](std::optional<LaunchedApplication>, std::optional<std::string>) {
                    // `destroyed` is set only after the block has ended, so a completion that sees
                    // it as true ran after the destructor returned.
                    lateCompletions += destroyed.load() ? 1 : 0;
                    ++completed;
                });
        }
    }
    destroyed = true;
    EXPECT_EQ(completed.load(), 5);
    EXPECT_EQ(lateCompletions.load(), 0);
    // A launch can complete before its script has logged its pid. Killing earlier would miss the
    // processes not yet listed.
    ASSERT_TRUE(waitUntil([&] { return app.starts().size() == 5; }));
    for (const pid_t pid : app.pids()) {
        ::kill(pid, SIGTERM);
    }
}

TEST_F(XdgWorkspaceTest, RecognisesAClientItDidNotLaunchByArgv0OrExecutable) {
    XdgWorkspace workspace;
    {
        // `exec -a` sets argv[0] to the client's name while the executable is still sleep, so only
        // argv[0] can give the match.
        SpawnedProcess byName({"bash", "-c", "exec -a " + app.name() + " sleep 30"}, {});
        EXPECT_TRUE(waitUntil([&] { return isRunning(workspace, "com.microsoft.teams2"); }));
        byName.stop();
        // Checked without waiting, so this relies on the process being gone by the time stop()
        // returns.
        EXPECT_FALSE(isRunning(workspace, "com.microsoft.teams2"));
    }
    {
        // An executable of that name started under another argv[0].
        const std::string copy = tree.path("other/" + app.name());
        // copy_file does not create missing parent folders, so this has to come first.
        tree.mkdir("other");
        std::filesystem::copy_file("/bin/sleep", copy);
        ::chmod(copy.c_str(), 0755);
        // The reverse of the first case: argv[0] is "sleeper" and only the executable's file name
        // matches.
        SpawnedProcess byExecutable({"bash", "-c", "exec -a sleeper '" + copy + "' 30"}, {});
        EXPECT_TRUE(waitUntil([&] { return isRunning(workspace, "com.microsoft.teams2"); }));
        byExecutable.stop();
        EXPECT_FALSE(isRunning(workspace, "com.microsoft.teams2"));
    }
}

TEST_F(XdgWorkspaceTest, RunsTheExecLineWithoutAShellInTheEntrysFolder) {
    const std::string report = tree.path("report.txt");
    // The probe reports one item per line: where stdin and stdout lead, whether descriptor 57 is
    // open, the working folder, then each argument. It writes to a .part file and renames it, so
    // once the report exists it is complete.
    const std::string probe =
        tree.write("bin/probe",
                   "#!/bin/sh\n"
                   "in=$(readlink /proc/$$/fd/0)\n"
                   "out=$(readlink /proc/$$/fd/1)\n"
                   "if [ -e /proc/$$/fd/57 ]; then fd=leaked; else fd=closed; fi\n"
                   "printf '%s\\n' \"$in\" \"$out\" \"$fd\" \"$(pwd)\" \"$@\" > '" +
                       report + ".part'\nmv '" + report + ".part' '" + report + "'\n",
                   0755);
    // The space shows that Path is taken whole and not split like an Exec line.
    const std::string work = tree.mkdir("work dir");
    // Traced through the Exec rules: %U vanishes, "a b" stays one argument, and the doubled
    // backslash first becomes one, which then escapes the dollar sign, leaving a literal $HOME.
    // 100%% gives 100%, --file=%f gives --file= as there is no file, and the semicolon and bar
    // stay plain text because no shell reads them.
    const auto entry = tree.write("data-home/applications/probe.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Probe\n"
                                  "Path=" +
                                      work +
                                      "\n"
                                      "Exec=" +
                                      probe +
                                      R"( %U "a b" "\\$HOME" 100%% --file=%f "x;y|z")"
                                      "\n");
    // A descriptor we hold without close-on-exec must not reach the application.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // F_DUPFD returns the lowest free descriptor from 57 upwards and leaves close-on-exec off on
    // the copy. The probe looks for 57 by number, so the test stops if that one was taken.
    const int stray = ::fcntl(devNull, F_DUPFD, 57);
    ::close(devNull);
    ASSERT_EQ(stray, 57);

    XdgWorkspace workspace;
    LaunchOutcome outcome;
    workspace.openApplicationInBackground(entry, outcome.completion());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error(), std::nullopt);
    // An entry that is not a known Teams client is identified by its file name without the suffix.
    EXPECT_EQ(outcome.application()->bundleIdentifier, "probe");
    ::close(stray);

    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(report); }));
    EXPECT_EQ(readText(report),
              "/dev/null\n/dev/null\nclosed\n" + work + "\na b\n$HOME\n100%\n--file=\nx;y|z\n");
}

TEST_F(XdgWorkspaceTest, LaunchFailuresReportTheReason) {
    const std::string missing = tree.path("nowhere/app.desktop");
    struct Case {
        const char* name;
        std::string location;
        std::string error;
    };
    // Writes an entry that is valid apart from what `body` adds or leaves out, and returns its
    // path.
    auto entry = [&](const std::string& file, const std::string& body) {
        return tree.write("data-home/applications/" + file,
                          "[Desktop Entry]\nType=Application\nName=X\n" + body);
    };
    const std::string noExec = entry("no-exec.desktop", "");
    const std::string malformed = entry("malformed.desktop", "Exec=app \"open\n");
    const std::string absent = entry("absent.desktop", "Exec=" + tree.path("bin/absent") + "\n");
    // The program exists here and only the working folder is missing. The expected message still
    // names the program, with the system's reason for the failed start.
    const std::string badFolder =
        entry("bad-folder.desktop", "Path=" + tree.path("gone") + "\nExec=" + app.program() + "\n");
    const Case cases[] = {
        {"no file", missing, "Failed to read the desktop entry " + missing},
        {"no Exec", noExec, "Failed to find an Exec line in " + noExec},
        {"malformed Exec", malformed,
         "Failed to parse the Exec line of " + malformed + ": unterminated quote"},
        {"program missing", absent,
         "Failed to start " + tree.path("bin/absent") + ": No such file or directory"},
        {"working folder missing", badFolder,
         "Failed to start " + app.program() + ": No such file or directory"},
    };
    XdgWorkspace workspace;
    for (const Case& c : cases) {
        // A new outcome for each case, because its done flag is never reset: a reused one would
        // return from wait() at once with the previous result.
        LaunchOutcome outcome;
        workspace.openApplicationInBackground(c.location, outcome.completion());
        ASSERT_TRUE(outcome.wait()) << c.name;
        EXPECT_EQ(outcome.application(), std::nullopt) << c.name;
        EXPECT_EQ(outcome.error(), c.error) << c.name;
    }
    EXPECT_TRUE(app.starts().empty());
}

TEST_F(XdgWorkspaceTest, OpensUrlsWithTheOpenerAsOneArgument) {
    const std::string received = tree.path("opened.txt");
    // Prints a bar after each argument, so a single bar at the very end proves that the URL
    // arrived as one argument, with its space, ampersand, semicolon and $HOME untouched.
    const std::string opener =
        tree.write("bin/fake-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + received + "'\n", 0755);
    XdgWorkspace::Options options = XdgWorkspace::defaultOptions();
    options.urlOpener = opener;
    XdgWorkspace workspace(options);

    EXPECT_TRUE(workspace.openURL("https://example.com/a b?c=1&d=$HOME;x"));
    // openURL returns without waiting for the opener to finish, so its output has to be waited
    // for.
    EXPECT_TRUE(waitUntil([&] { return !readText(received).empty(); }));
    EXPECT_EQ(readText(received), "https://example.com/a b?c=1&d=$HOME;x|");

    // An empty string is refused, and so is text starting with a dash, which the opener could take
    // for an option.
    EXPECT_FALSE(workspace.openURL(""));
    EXPECT_FALSE(workspace.openURL("--help"));
    EXPECT_FALSE(workspace.openURL("-x https://example.com"));
    options.urlOpener = tree.path("bin/no-opener");
    // A fresh workspace is built from the changed options. An opener that cannot be started has to
    // show in the return value.
    EXPECT_FALSE(XdgWorkspace(options).openURL("https://example.com"));
    // The text is the same as after the first call, so none of the refused strings reached the
    // opener.
    EXPECT_EQ(readText(received), "https://example.com/a b?c=1&d=$HOME;x|");
}

}  // namespace
}  // namespace lumeto::testing
