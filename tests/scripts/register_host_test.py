#!/usr/bin/env python3
"""scripts/register-host.sh refuses to register for every user a host that others could change."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "register-host.sh")
SYSTEM_MANIFEST = "/usr/lib/mozilla/native-messaging-hosts/org.torvelhost.host.json"


def register(*arguments):
    return subprocess.run(["bash", SCRIPT, "--system", *arguments], capture_output=True,
                          text=True, stdin=subprocess.DEVNULL)


@unittest.skipUnless(os.geteuid() == 0, "needs root to own and chown files")
class SystemRegistration(unittest.TestCase):
    def setUp(self):
        self.assertFalse(os.path.exists(SYSTEM_MANIFEST), "a system registration exists already")
        # Beside the test rather than in /tmp, which anyone may write.
        self.dir = tempfile.mkdtemp(dir=os.getcwd())
        os.chmod(self.dir, 0o755)
        self.host = os.path.join(self.dir, "torvelhost")
        shutil.copy("/bin/true", self.host)
        os.chmod(self.host, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)
        self.assertFalse(os.path.exists(SYSTEM_MANIFEST))

    def test_needs_host(self):
        result = register()
        self.assertEqual(result.returncode, 2)
        self.assertIn("--system needs --host", result.stderr)

    def test_refuses_what_others_can_change(self):
        cases = [
            ("host writable by its group", self.host, 0o775, None),
            ("folder writable by anyone", self.dir, 0o777, None),
            ("host owned by another user", self.host, 0o755, 65534),
        ]
        for name, path, mode, owner in cases:
            with self.subTest(name):
                os.chmod(path, mode)
                if owner is not None:
                    os.chown(path, owner, -1)
                result = register("--host", self.host)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{path} can be changed by someone other than root", result.stderr)
                os.chmod(path, 0o755)
                os.chown(path, 0, -1)


if __name__ == "__main__":
    sys.exit(unittest.main())
