#!/usr/bin/env python3
"""The add-on installer of the Windows build under Wine: Firefox is found through the registry
and started with the package beside the executable.

Usage: installer_test.py <command that runs the host> <Windows path of the executable>
The run registered record_command_line.exe as Firefox's open command, with arguments after the
quoted path, and set TORVELHOST_TEST_COMMAND_LOG.
"""
import os
import subprocess
import sys
import time
import unittest

HOST, EXE = (sys.argv.pop(1), sys.argv.pop(1)) if len(sys.argv) > 2 else (None, None)


class InstallFirefoxAddon(unittest.TestCase):
    def test_starts_the_registered_firefox_with_the_package_only(self):
        log = os.environ["TORVELHOST_TEST_COMMAND_LOG"]
        result = subprocess.run([HOST, "/InstallFirefoxAddon"], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        deadline = time.monotonic() + 20
        while not os.path.exists(log) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(log) as started:
            lines = started.read().splitlines()
        firefox = os.environ["TORVELHOST_TEST_FIREFOX"]
        package = EXE[:EXE.rindex("\\")] + "\\brellin-latest-fx.xpi"
        self.assertEqual(lines, ['"%s" "%s"' % (firefox, package)])


if __name__ == "__main__":
    if not HOST:
        sys.exit(__doc__)
    unittest.main(verbosity=2)
