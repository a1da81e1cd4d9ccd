#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when an option or command that `lumeto --help` shows is missing from the manual page.

Usage: man_page_covers_help.py <lumeto program> <manual page source>

The help text is read generically, so new options and commands are found without changing this
check: every "-x" or "--long-option" anywhere in it, each command word after "lumeto " (as in
"Usage: lumeto status|pause [MINUTES]"), and the first word of each item of an indented list ("  pause  ...").
The manual page's troff source is reduced to plain text (escapes for dashes and fonts removed)
and each name must appear there as a whole word.
"""

import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z0-9][A-Za-z0-9-]*)")
AFTER_PROGRAM = re.compile(r"\blumeto\s+(.*)$")
COMMAND_WORD = re.compile(r"[a-z][a-z0-9-]*$")
# An item of a list indented by two to six spaces: a bare word, then two spaces, an argument
# placeholder or the end of the line.
LIST_ITEM = re.compile(r"^ {2,6}([a-z][a-z0-9-]*)(?: {2,}| [<\[]|$)")


def names_in_help(help_text):
    names = set(OPTION.findall(help_text))
    for line in help_text.splitlines():
        # "lumeto status|pause [MINUTES]|resume": the first word of each alternative.
        after = AFTER_PROGRAM.search(line)
        if after:
            for alternative in after.group(1).split("|"):
                words = alternative.split()
                if words and COMMAND_WORD.match(words[0]):
                    names.add(words[0])
        item = LIST_ITEM.match(line)
        if item:
            names.add(item.group(1))
    return names


def plain_man_text(troff):
    lines = [line for line in troff.splitlines() if not line.startswith('.\\"')]
    text = "\n".join(lines)
    text = text.replace("\\-", "-")
    text = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", text)
    text = re.sub(r"\\\((..)", " ", text)
    text = re.sub(r"\\[&|^%]", "", text)
    return text


def missing_names(help_text, troff):
    text = plain_man_text(troff)
    return sorted(
        name
        for name in names_in_help(help_text)
        if not re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text)
    )


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program, page = argv[1], argv[2]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True,
                               text=True).stdout
    with open(page, encoding="utf-8") as source:
        troff = source.read()
    if not names_in_help(help_text):
        print(f"no option found in the output of {program} --help", file=sys.stderr)
        return 1
    missing = missing_names(help_text, troff)
    if missing:
        print(f"{page} does not mention what `lumeto --help` shows: {', '.join(missing)}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
