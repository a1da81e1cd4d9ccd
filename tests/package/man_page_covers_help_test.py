#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Cases of the man-page check's reading of help texts and troff sources."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import man_page_covers_help as check  # noqa: E402

HELP_WITH_COMMANDS = """Usage: lumeto [--headless] [--log-level LEVEL]
       lumeto status|pause [MINUTES]|resume

Commands:
  status            print the engine's state
  pause [MINUTES]   pause keeping awake
  doctor  check this session's idle and input paths
               (continued description with some words)

Options:
  --headless   run without the tray icon; keep-awake helper
  -h, --help   show this text
  --version    show the version
"""


class NamesInHelp(unittest.TestCase):
    def test_finds_options_and_commands(self):
        self.assertEqual(
            check.names_in_help(HELP_WITH_COMMANDS),
            {"--headless", "--log-level", "-h", "--help", "--version", "status", "pause",
             "resume", "doctor"})


class MissingNames(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("all present with troff dashes and fonts",
             '.B \\-\\-headless\n.BR \\-h ", " \\-\\-help\n.B \\-\\-version\n',
             "  --headless   x\n  -h, --help   y\n  --version    z\n", []),
            ("an option only in a troff comment is missing",
             '.\\" --version\n.B \\-\\-help\n', "  --help   a\n  --version  b\n",
             ["--version"]),
            ("a longer option does not stand for a shorter one",
             ".B \\-\\-headless\\-mode\n", "  --headless  a\n", ["--headless"]),
            ("a new command missing from the page",
             ".B \\-\\-help\n", "Usage: lumeto status\n  --help  a\n", ["status"]),
            ("a command named in bold counts",
             ".B status\n.B \\fB\\-\\-help\\fR\n", "  status   a\n  --help  b\n", []),
        ]
        for name, troff, help_text, missing in cases:
            with self.subTest(name):
                self.assertEqual(check.missing_names(help_text, troff), missing)


if __name__ == "__main__":
    unittest.main()
