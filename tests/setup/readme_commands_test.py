#!/usr/bin/env python3
"""The two commands of the README's "Try it" are, word for word, what .ci/run
runs (the second) and what tools/check-fresh-debian proves on a fresh Debian 12
(both), so the proof and CI cannot drift from what a new user copies.

    readme_commands_test.py SOURCE_DIR
"""

import re
import sys
import unittest
from pathlib import Path

SOURCE = Path(sys.argv[1])


def try_it_commands():
    text = (SOURCE / "README.md").read_text()
    section = text[text.index("## Try it"):text.index("\n## ", text.index("## Try it") + 1)]
    return [block.strip() for block in re.findall(r"^```sh\n(.*?)^```", section, re.M | re.S)]


class ReadmeCommands(unittest.TestCase):
    def test_ReadmeCommandsAreTheOnesRun(self):
        commands = try_it_commands()
        self.assertEqual(len(commands), 2, commands)
        build, test = commands
        self.assertTrue(build.startswith("tools/setup && "), build)
        self.assertTrue(test.startswith("tools/setup test && "), test)

        ci = [line for line in (SOURCE / ".ci/run").read_text().splitlines()
              if line and not line.startswith(("#", "set ", "cd "))]
        self.assertEqual(ci, [test])

        check = (SOURCE / "tools/check-fresh-debian").read_text()
        self.assertEqual(re.findall(r"^command[12]='(.*)'$", check, re.M), [build, test])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
