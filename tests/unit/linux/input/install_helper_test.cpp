// SPDX-License-Identifier: MIT
// The packaged helper and polkit action as this build configures them. The helper is only
// ever run as an unprivileged user here (through setpriv when the tests run as root), so its
// root-side steps never touch this machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/input/uinput_permission.h"

namespace lumeto::testing {
namespace {

const std::string kHelper = LUMETO_BUILT_HELPER;
const std::string kPolicy = LUMETO_BUILT_POLICY;

struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Runs a fixed command line (no test input reaches it) and collects its output and exit code.
Outcome run(const std::string& commandLine) {
    Outcome outcome;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        outcome.output += buffer;
    }
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

// The prefix that runs a command as nobody; none needed when the tests already run unprivileged.
std::optional<std::string> asUnprivileged() {
    if (::geteuid() != 0) {
        return std::string();
    }
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
        return std::nullopt;
    }
    return std::string("/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups ");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InstallHelperTest, IsAPlainPosixShellScript) {
    ASSERT_EQ(::access(kHelper.c_str(), X_OK), 0) << kHelper << " is not an executable file";
    const std::string text = readFile(kHelper);
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    // dash is a strict POSIX shell: no bash-only syntax gets past it.
    const Outcome checked = run("/usr/bin/dash -n '" + kHelper + "'");
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // Every build-time value was filled in.
    EXPECT_EQ(text.find('@'), std::string::npos);
}

TEST(InstallHelperTest, RefusesArgumentsAndUnprivilegedCallersBeforeDoingAnything) {
    const std::optional<std::string> prefix = asUnprivileged();
    if (!prefix) {
        GTEST_SKIP() << "running as root without setpriv: cannot run the helper unprivileged";
    }
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an argument", " /tmp/other.rules", 2, "takes no arguments"},
        {"an option", " --help", 2, "takes no arguments"},
        {"not root", "", 1, "must be run as root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(*prefix + "'" + kHelper + "'" + c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
}

TEST(InstallHelperTest, CopiesTheRuleFromWhereItIsInstalled) {
    EXPECT_NE(readFile(kHelper).find("rule_source='" LUMETO_INSTALLED_RULE "'\n"),
              std::string::npos);
    EXPECT_NE(readFile(kHelper).find("rules_dir=/etc/udev/rules.d\n"), std::string::npos);
}

// pkexec runs only the program the action names, with the action's authentication: the
// action's exec.path must be exactly the helper the program starts.
TEST(InstallHelperTest, PolkitActionNamesTheHelperTheProgramRuns) {
    QFile file(QString::fromStdString(kPolicy));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kPolicy;
    QXmlStreamReader xml(&file);
    int actions = 0;
    QString execPath;
    QString allowActive;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"action") {
            ++actions;
            EXPECT_EQ(xml.attributes().value(QLatin1String("id")),
                      u"org.lumeto.Lumeto.install-udev-rule");
        } else if (xml.name() == u"annotate" && xml.attributes().value(QLatin1String("key")) ==
                                                    u"org.freedesktop.policykit.exec.path") {
            execPath = xml.readElementText();
        } else if (xml.name() == u"allow_active") {
            allowActive = xml.readElementText();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(execPath.toStdString(), linux_platform::UinputPermissionPaths::configured().helper);
    EXPECT_EQ(allowActive, u"auth_admin_keep");
}

}  // namespace
}  // namespace lumeto::testing
