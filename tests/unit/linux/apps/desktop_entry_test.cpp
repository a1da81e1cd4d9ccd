// SPDX-License-Identifier: MIT
#include "platform/linux/apps/desktop_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::DesktopEntry;
using linux_platform::escapeDesktopString;
using linux_platform::parseDesktopEntry;
using linux_platform::parseExecLine;
using linux_platform::quoteExecArgument;
using linux_platform::readDesktopEntry;
using linux_platform::unescapeDesktopString;
using Arguments = std::vector<std::string>;

// Follows desktop-entry text from raw bytes to an argument list. parseDesktopEntry turns text into
// an optional entry, string and boolean lookups on it return optionals too, and parseExecLine
// turns the Exec value into a variant that holds either the arguments or an error text. The
// quoting test runs the writing side through both parsers to prove that they undo each other. The
// last two tests read through readDesktopEntry instead, with real files in a TempTree, to pin down
// which files are accepted and when a remembered result is used again.
TEST(DesktopEntryParse, ReadsTheDesktopEntryGroupOnly) {
    const auto entry = parseDesktopEntry(
        "# written by hand\r\n"
        "\n"
        "[Desktop Entry]\r\n"
        "Type = Application\r\n"
        "Name=Teams for Linux\n"
        "Name[de]=Teams für Linux\n"
        "  Exec=teams-for-linux %U\n"
        "Comment=first\n"
        "Comment=second\n"
        "\n"
        "[Desktop Action New]\n"
        "Exec=teams-for-linux --new\n"
        "Icon=other\n");

    // The lookups below dereference the optional, so a failed parse has to end the test here.
    ASSERT_TRUE(entry.has_value());
    // The line is "Type = Application" ending in a carriage return; the spaces around the equals
    // sign and the carriage return must not end up in the key or the value.
    EXPECT_EQ(entry->string("Type"), "Application");
    EXPECT_EQ(entry->string("Name"), "Teams for Linux");
    // A localised key is kept under its full bracketed name, so it neither replaces nor answers
    // for plain Name.
    EXPECT_EQ(entry->string("Name[de]"), "Teams für Linux");
    EXPECT_EQ(entry->string("Exec"), "teams-for-linux %U");
    EXPECT_EQ(entry->string("Comment"), "second");   // a repeated key keeps its last value
    EXPECT_EQ(entry->string("Icon"), std::nullopt);  // only in the action group
}

TEST(DesktopEntryParse, RejectsTextThatIsNotAKeyFileWithADesktopEntry) {
    const char* cases[] = {
        "Type=Application\n[Desktop Entry]\nName=x\n",  // key before the first group
        "[Desktop Entry]\nName x\n",                    // neither key nor group
        "[Desktop Entry\nName=x\n",                     // unclosed header
        "[Desktop Entry]\n=value\n",                    // empty key
        "[Desktop [Entry]]\nName=x\n",                  // bracket in a group name
        "[Desktop Action New]\nName=x\n",               // no [Desktop Entry] group
        "",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parseDesktopEntry(text).has_value()) << text;
    }
}

TEST(DesktopEntryParse, StringEscapesAndBooleans) {
    EXPECT_EQ(unescapeDesktopString(R"(\sa\tb\nc\rd\\e\qf\)"), " a\tb\nc\rd\\e\\qf\\");

    const auto entry =
        parseDesktopEntry("[Desktop Entry]\nA=true\nB=false\nC=1\nD=0\nE=yes\nF=true  \nG=True\n");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->boolean("A"), true);
    EXPECT_EQ(entry->boolean("B"), false);
    EXPECT_EQ(entry->boolean("C"), true);
    EXPECT_EQ(entry->boolean("D"), false);
    // A value that is not a boolean gives nullopt rather than false, the same answer as a missing
    // key, so a caller can apply its own default.
    EXPECT_EQ(entry->boolean("E"), std::nullopt);
    // F has two trailing spaces in the text, which are trimmed before the comparison; G shows that
    // the comparison is case-sensitive.
    EXPECT_EQ(entry->boolean("F"), true);
    EXPECT_EQ(entry->boolean("G"), std::nullopt);
    EXPECT_EQ(entry->boolean("Missing"), std::nullopt);
}

TEST(ExecLine, SplitsUnquotesAndDropsFieldCodes) {
    struct Case {
        const char* exec;
        Arguments expected;
    };
    // A field code standing alone vanishes with its argument, while one inside an argument leaves
    // the rest, so --file=%f becomes "--file=". In "%%U" the pair is consumed first and gives
    // "%U", not a field code. An empty pair of quotes still counts as an argument, and quotes may
    // open in the middle of one: --title="a b"c joins to "--title=a bc".
    const Case cases[] = {
        {"teams-for-linux %U", {"teams-for-linux"}},
        {"/opt/teams-for-linux/teams-for-linux --no-sandbox %u",
         {"/opt/teams-for-linux/teams-for-linux", "--no-sandbox"}},
        {"/usr/bin/flatpak run --branch=stable --command=run.sh --file-forwarding "
         "com.github.IsmaelMartinez.teams_for_linux @@u %U @@",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--command=run.sh", "--file-forwarding",
          "com.github.IsmaelMartinez.teams_for_linux", "@@u", "@@"}},
        {"app %f %F %u %U %i %c %k %d %D %n %N %v %m", {"app"}},
        {"app --file=%f --name=%c", {"app", "--file=", "--name="}},
        {"app 100%% %%U", {"app", "100%", "%U"}},
        {R"("/opt/My App/app" "a \"b\" \`c\` \$d \\e")", {"/opt/My App/app", "a \"b\" `c` $d \\e"}},
        {R"(app "" x)", {"app", "", "x"}},
        {R"(app --title="a b"c)", {"app", "--title=a bc"}},
        {"  app \t x\n y  ", {"app", "x", "y"}},
        {R"(sh -c "echo 'hi' > /dev/null; exit 0")", {"sh", "-c", "echo 'hi' > /dev/null; exit 0"}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseExecLine(c.exec);
        // The streamed std::get runs only when the assertion fails, which is when the variant
        // holds the error text; on success it would throw.
        ASSERT_TRUE(std::holds_alternative<Arguments>(parsed))
            << c.exec << ": " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<Arguments>(parsed), c.expected) << c.exec;
    }
}

TEST(ExecLine, RejectsMalformedLines) {
    struct Case {
        const char* exec;
        const char* error;
    };
    // "%U" alone has no program because dropping the code leaves nothing, and an empty quoted
    // first argument does not count as one. A backslash as the very last character inside open
    // quotes is reported as a bad escape, not as an unterminated quote.
    const Case cases[] = {
        {"", "no program"},
        {"   ", "no program"},
        {"%U", "no program"},
        {R"("" x)", "no program"},
        {R"(app "unterminated)", "unterminated quote"},
        {R"(app "a\qb")", "a backslash in quotes escapes nothing"},
        {R"(app "trailing\)", "a backslash in quotes escapes nothing"},
        {"app a|b", "unquoted reserved character '|'"},
        {"app ~/x", "unquoted reserved character '~'"},
        {"sh -c 'x'", "unquoted reserved character '''"},
        {"app $HOME", "unquoted reserved character '$'"},
        {R"(app a\ b)", "unquoted reserved character '\\'"},
        {"app %z", "unknown field code %z"},
        {"app 100%", "a lone % at the end of an argument"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseExecLine(c.exec);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.exec;
        EXPECT_EQ(std::get<std::string>(parsed), c.error) << c.exec;
    }
}

// What quoteExecArgument and escapeDesktopString write reads back as the one argument.
TEST(ExecLine, QuotedArgumentReadsBackUnchanged) {
    const std::string paths[] = {
        "/usr/bin/lumeto", "/opt/My Apps/lumeto",         "/x/a\"b`c$d\\e",
        "/x/100%/U",       "/x/line\nbreak\ttab\rreturn", "/x/semi;colon|pipe&amp*?#()<>~'",
        " leading space",
    };
    for (const std::string& path : paths) {
        // The order matters: quoting for the Exec syntax comes first, escaping for the key file
        // wraps around it. Reading peels them off in reverse, with string() undoing the escapes
        // before parseExecLine undoes the quotes.
        const std::string written = escapeDesktopString(quoteExecArgument(path));
        // A raw newline would end the Exec line early and leave the rest of the path as a line of
        // its own.
        EXPECT_EQ(written.find('\n'), std::string::npos) << written;
        const auto entry = parseDesktopEntry("[Desktop Entry]\nExec=" + written + "\n");
        ASSERT_TRUE(entry.has_value()) << written;
        const auto parsed = parseExecLine(*entry->string("Exec"));
        ASSERT_TRUE(std::holds_alternative<Arguments>(parsed)) << written;
        // Comparing with a vector of exactly one element also catches a path that was split at a
        // space.
        EXPECT_EQ(std::get<Arguments>(parsed), Arguments{path}) << written;
    }
}

// Files that are no desktop entry to read: a huge one (sparse, so it costs no disk) is not read
// whole, a FIFO does not block, a folder is refused; a small one up to the cap still reads.
TEST(DesktopEntryRead, ReadsOnlyRegularFilesUpToTheCap) {
    const TempTree tree;
    const std::string header = "[Desktop Entry]\nName=Teams\nExec=teams\n";
    const std::string small = tree.write("small.desktop", header);
    std::string padded = header;
    // The header ends in a newline, so the filler forms one long comment line and the file is
    // exactly as large as the cap, the largest size that still reads.
    padded.resize(linux_platform::kMaxDesktopEntryBytes, '#');
    padded.back() = '\n';
    const std::string atTheCap = tree.write("cap.desktop", padded);
    const std::string huge = tree.write("huge.desktop", header);
    // Grows the file to 1 GiB (1 << 30 bytes) behind a valid header, so its size is the only thing
    // that speaks against it.
    ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0);
    const std::string fifo = tree.path("fifo.desktop");
    // Nothing opens the FIFO for writing, so an ordinary blocking open for reading would wait
    // without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = tree.mkdir("folder.desktop");

    struct Case {
        std::string path;
        bool reads;
    };
    for (const auto& c : {Case{small, true}, Case{atTheCap, true}, Case{huge, false},
                          Case{fifo, false}, Case{folder, false}}) {
        SCOPED_TRACE(c.path);
        // std::launch::async forces a thread of its own; a deferred call would start only at
        // get(), and wait_for would report deferred instead of ready.
        auto reading = std::async(std::launch::async, [&] { return readDesktopEntry(c.path); });
        ASSERT_EQ(reading.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const auto entry = reading.get();
        EXPECT_EQ(entry.has_value(), c.reads);
        if (entry) {
            EXPECT_EQ(entry->string("Name"), "Teams");
        }
    }
}

// An unchanged file is not read again; a change of its modification time (or size, or the
// file itself) is seen at the next read.
TEST(DesktopEntryRead, AnUnchangedFileIsNotReadAgain) {
    const TempTree tree;
    // Teams-A and Teams-B have the same length, so the rewrite below leaves the file size as it
    // was.
    const std::string path = tree.write("teams.desktop", "[Desktop Entry]\nName=Teams-A\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    EXPECT_EQ(readDesktopEntry(path)->string("Name"), "Teams-A");

    // Same size, and the modification time put back: taken for unchanged.
    tree.write("teams.desktop", "[Desktop Entry]\nName=Teams-B\n");
    // utimensat takes the access time first and the modification time second, both to the
    // nanosecond, so the old time is restored exactly.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The disk already holds Teams-B; getting Teams-A shows that the answer came from the earlier
    // read.
    EXPECT_EQ(readDesktopEntry(path)->string("Name"), "Teams-A");

    // A new modification time is a change.
    timespec later[2] = {before.st_atim, before.st_mtim};
    // Only the modification time moves, by five seconds; the content is not written again, so the
    // time alone has to trigger the new read.
    later[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(readDesktopEntry(path)->string("Name"), "Teams-B");
}

}  // namespace
}  // namespace lumeto::testing
