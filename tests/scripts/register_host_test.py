#!/usr/bin/env python3
"""scripts/register-host.sh writes a manifest for each browser, in the folder that browser reads,
naming the host and the add-ons allowed to start it; removes them again; and refuses to register
for every user a host that others could change."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "register-host.sh")
SYSTEM_MANIFEST = "/usr/lib/mozilla/native-messaging-hosts/org.torvelhost.host.json"
MANIFEST = "org.torvelhost.host.json"
GECKO_ID = "brellin@torvelhost.org"
DEFAULT_ID = "gbacindpodggjkhjaedepchpkinaeoek"
STORE_IDS = ["abcdefghijklmnopabcdefghijklmnop", "ponmlkjihgfedcbaponmlkjihgfedcba"]

# Where each browser looks, as the browsers' makers document it ("~" the home folder, "@" the
# XDG configuration folder); None: no folder of its own for every user.
PLACES = {
    "firefox": ("~/.mozilla/native-messaging-hosts", "/usr/lib/mozilla/native-messaging-hosts"),
    "chromium": ("@/chromium/NativeMessagingHosts", "/etc/chromium/native-messaging-hosts"),
    "chrome": ("@/google-chrome/NativeMessagingHosts", "/etc/opt/chrome/native-messaging-hosts"),
    "edge": ("@/microsoft-edge/NativeMessagingHosts", "/etc/opt/edge/native-messaging-hosts"),
    "brave": ("@/BraveSoftware/Brave-Browser/NativeMessagingHosts", None),
    "vivaldi": ("@/vivaldi/NativeMessagingHosts", "/etc/opt/vivaldi/native-messaging-hosts"),
    "opera": ("@/opera/NativeMessagingHosts", None),
}


def run(*arguments, env=None):
    return subprocess.run(["bash", SCRIPT, *arguments], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, env=env)


def register(*arguments):
    return run("--system", *arguments)


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder)
                  for d, _, names in os.walk(folder) for f in names)


class ManifestChecks(unittest.TestCase):
    def check_manifests(self, expected, host, chromium_ids):
        """Each expected folder holds a manifest naming `host` for its browser family."""
        for browser, folder in expected.items():
            with self.subTest(browser):
                path = os.path.join(folder, MANIFEST)
                self.assertEqual(oct(os.stat(path).st_mode & 0o777), "0o644")
                with open(path) as f:
                    manifest = json.load(f)
                self.assertEqual(manifest["name"], "org.torvelhost.host")
                self.assertEqual(manifest["type"], "stdio")
                self.assertEqual(manifest["path"], host)
                if browser == "firefox":
                    self.assertEqual(manifest["allowed_extensions"], [GECKO_ID])
                    self.assertNotIn("allowed_origins", manifest)
                else:
                    self.assertEqual(manifest["allowed_origins"],
                                     [f"chrome-extension://{i}/" for i in chromium_ids])
                    self.assertNotIn("allowed_extensions", manifest)


class UserRegistration(ManifestChecks):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.home = os.path.join(self.work, "home with \"quotes\"")
        # The host's path is written into JSON as it is.
        self.host = os.path.join(self.work, "bin\\ \"odd\"", "torvelhost")
        os.makedirs(os.path.dirname(self.host))
        shutil.copy("/bin/true", self.host)
        self.env = {"PATH": os.environ["PATH"], "HOME": self.home}

    def tearDown(self):
        shutil.rmtree(self.work)

    def places(self, config):
        return {b: user.replace("~", self.home, 1).replace("@", config, 1)
                for b, (user, _) in PLACES.items()}

    def test_every_browser_with_the_ids_named(self):
        config = os.path.join(self.work, "xdg-config")
        cases = [
            ("default id, ~/.config", {}, [], [DEFAULT_ID], os.path.join(self.home, ".config")),
            ("two store ids, XDG_CONFIG_HOME", {"XDG_CONFIG_HOME": config},
             [a for i in STORE_IDS for a in ("--addon-id", i)], STORE_IDS, config),
        ]
        for name, extra_env, options, ids, expected_config in cases:
            with self.subTest(name):
                env = dict(self.env, **extra_env)
                result = run("--host", self.host, *options, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = self.places(expected_config)
                self.check_manifests(expected, self.host, ids)
                written = {os.path.join(self.work, p) for p in files_under(self.work)}
                self.assertEqual(written - {self.host},
                                 {os.path.join(f, MANIFEST) for f in expected.values()})
                result = run("--uninstall", env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(files_under(self.home), [])

    def test_refuses_what_is_not_an_id(self):
        for bad in ("gbacindpodggjkhjaedepchpkinaeoe", "gbacindpodggjkhjaedepchpkinaeoeq",
                    "GBACINDPODGGJKHJAEDEPCHPKINAEOEK", "chrome-extension://x/\", \"evil"):
            with self.subTest(bad):
                result = run("--host", self.host, "--addon-id", bad, env=self.env)
                self.assertEqual(result.returncode, 2)
                self.assertIn("not a Chromium add-on id", result.stderr)
                self.assertFalse(os.path.exists(self.home))


@unittest.skipUnless(os.geteuid() == 0, "needs root to own and chown files")
class SystemRegistration(ManifestChecks):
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

    def test_every_browser_under_a_root(self):
        root = os.path.join(self.dir, "root")
        result = register("--host", self.host, "--root", root, "--addon-id", STORE_IDS[0])
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = {b: root + system for b, (_, system) in PLACES.items() if system}
        self.check_manifests(expected, self.host, STORE_IDS[:1])
        self.assertEqual(files_under(root), sorted(os.path.relpath(os.path.join(f, MANIFEST), root)
                                                  for f in expected.values()))
        result = register("--uninstall", "--root", root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(files_under(root), [])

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
