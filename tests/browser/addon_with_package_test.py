#!/usr/bin/env python3
"""The add-on arrives with the package in fresh browser profiles, laid out as the Debian package
lays it out, in a mount namespace of the test's own so that the machine's browsers are not
touched:

  Chromium: the add-on packed with the test key (tests/keys/addon-test-key.pem) and its file in
            the external-extensions folder (/usr/share/chromium/extensions/ID.json). A fresh
            profile installs and runs it with no step by the user; once the file is gone (the
            package removed), the next start takes the add-on out of the profile again.
  Firefox ESR: the enterprise policy (/etc/firefox/policies/policies.json) naming the add-on
            package. The add-on built here is not signed: a fresh profile as it comes refuses it;
            one where signatures are not required (the README's step) installs it.

Needs root (for the mount namespace). Exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from session_test import (BROWSERS, Failures, bring_loopback_up, skip, start_chromium,
                          start_process, stop_process)

NAMESPACE_FLAG = "TORVELHOST_TEST_ADDON_NAMESPACE"
GECKO_ID = "brellin@torvelhost.org"


def enter_namespace():
    """Runs this script again in mount and network namespaces of its own."""
    if os.environ.get(NAMESPACE_FLAG) == "1":
        bring_loopback_up()
        return
    if os.geteuid() != 0:
        skip("needs root to lay out the browsers' folders in a mount namespace")
    unshare = shutil.which("unshare")
    if not unshare or subprocess.run([unshare, "-m", "-n", "true"],
                                     capture_output=True).returncode != 0:
        skip("no mount namespace here")
    env = dict(os.environ, **{NAMESPACE_FLAG: "1"})
    sys.exit(subprocess.run([unshare, "-m", "-n", "--propagation", "private", "--",
                             sys.executable, *sys.argv], env=env).returncode)


def over(folder, replacement):
    """Shows `replacement` at `folder` in this namespace."""
    subprocess.run(["mount", "--bind", replacement, folder], check=True)


def addon_files(source_dir, *arguments):
    return subprocess.run([os.path.join(source_dir, "scripts", "addon-files.sh"), *arguments],
                          check=True, capture_output=True, text=True).stdout


# --- Chromium ---------------------------------------------------------------------------------

def chromium_worker(user_data, addon_id, log, timeout, stop_when_seen=True):
    """Starts Chromium with a fresh or the given profile; whether the add-on's service worker
    ran within the timeout (stopping it when it did, or else at the timeout)."""
    env = dict(os.environ, HOME=os.path.dirname(user_data))
    process, cdp = start_chromium(None, user_data, "about:blank", env, log)
    prefix = f"chrome-extension://{addon_id}/"
    deadline = time.monotonic() + timeout
    seen = False
    try:
        while time.monotonic() < deadline and not (seen and stop_when_seen):
            targets = cdp.call("Target.getTargets")["targetInfos"]
            seen = seen or any(t["url"].startswith(prefix) for t in targets)
            time.sleep(0.5)
        return seen
    finally:
        stop_process(process)


def installed_in(user_data, addon_id):
    """Whether the profile holds the add-on: its settings (an uninstalled add-on leaves an empty
    entry) or its files."""
    with open(os.path.join(user_data, "Default", "Preferences")) as f:
        settings = json.load(f).get("extensions", {}).get("settings", {}).get(addon_id)
    return bool(settings) or os.path.exists(os.path.join(user_data, "Default", "Extensions",
                                                         addon_id))


def check_chromium(f, args, work, log):
    share = os.path.join(work, "share-chromium")
    shutil.copytree("/usr/share/chromium", share)
    extensions = os.path.join(share, "extensions")
    os.makedirs(extensions, exist_ok=True)
    crx = os.path.join(work, "brellin.crx")
    key = os.path.join(args.source_dir, "tests", "keys", "addon-test-key.pem")
    addon_id = addon_files(args.source_dir, "pack", key, args.chromium_addon, crx).strip()
    with open(os.path.join(args.chromium_addon, "manifest.json")) as manifest:
        version = json.load(manifest)["version"]
    external = os.path.join(extensions, f"{addon_id}.json")
    with open(external, "w") as out:
        out.write(addon_files(args.source_dir, "chromium-external", crx, version))
    over("/usr/share/chromium", share)

    user_data = os.path.join(work, "chromium-home", "profile")
    f.check(chromium_worker(user_data, addon_id, log, 60),
            f"Chromium installs and runs the packed add-on {addon_id} in a fresh profile")
    os.remove(external)
    # Chromium looks for add-ons whose file went a moment after it starts.
    chromium_worker(user_data, addon_id, log, 15, stop_when_seen=False)
    f.check(not installed_in(user_data, addon_id),
            "with its file gone from the external-extensions folder, the next start removes it")


# --- Firefox ESR ------------------------------------------------------------------------------

def firefox_addon(profile, log, timeout):
    """Starts Firefox ESR with the profile; the seconds until the add-on was installed and
    active, or None."""
    env = dict(os.environ, HOME=os.path.dirname(profile))
    started = time.monotonic()
    process = start_process([BROWSERS["firefox"], "--headless", "--no-remote", "--profile",
                             profile, "about:blank"], env, log)
    try:
        while time.monotonic() - started < timeout:
            try:
                with open(os.path.join(profile, "extensions.json")) as f:
                    addons = json.load(f)["addons"]
                if any(a["id"] == GECKO_ID and a["active"] for a in addons):
                    return time.monotonic() - started
            except (OSError, ValueError, KeyError):
                pass
            time.sleep(0.5)
        return None
    finally:
        stop_process(process)


def check_firefox(f, args, work, log):
    xpi = os.path.join(work, "brellin-latest-fx.xpi")
    shutil.copy(args.xpi, xpi)
    os.chmod(xpi, 0o644)
    etc = os.path.join(work, "etc")
    subprocess.run(["cp", "-a", "/etc", etc], check=False, capture_output=True)
    os.makedirs(os.path.join(etc, "firefox", "policies"), exist_ok=True)
    with open(os.path.join(etc, "firefox", "policies", "policies.json"), "w") as out:
        out.write(addon_files(args.source_dir, "firefox-policies", xpi))
    over("/etc", etc)

    allowed = os.path.join(work, "firefox-allowed", "profile")
    os.makedirs(allowed)
    with open(os.path.join(allowed, "user.js"), "w") as prefs:
        prefs.write('user_pref("xpinstall.signatures.required", false);\n')
    took = firefox_addon(allowed, log, 60)
    f.check(took is not None, "Firefox ESR with signatures not required installs the unsigned "
                              f"add-on from the policy (after {took and round(took, 1)} s)")
    fresh = os.path.join(work, "firefox-fresh", "profile")
    os.makedirs(fresh)
    # Twice as long as the install took where it was allowed.
    refused = firefox_addon(fresh, log, max(15, 2 * (took or 20))) is None
    f.check(refused, "Firefox ESR as it comes refuses the unsigned add-on")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium-addon", required=True)
    parser.add_argument("--xpi", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    args.chromium_addon = os.path.abspath(args.chromium_addon)
    args.xpi = os.path.abspath(args.xpi)
    args.source_dir = os.path.abspath(args.source_dir)
    present = [b for b in ("chromium", "firefox") if os.access(BROWSERS[b], os.X_OK)]
    if not present:
        skip("neither Chromium nor Firefox ESR is installed")
    enter_namespace()

    f = Failures()
    with tempfile.TemporaryDirectory(prefix="torvel-addon-") as work:
        log_path = os.path.join(work, "browser.log")
        with open(log_path, "wb") as log:
            if "chromium" in present:
                check_chromium(f, args, work, log)
            if "firefox" in present:
                check_firefox(f, args, work, log)
        if f.items:
            with open(log_path, "rb") as log:
                print(log.read()[-4000:].decode(errors="replace"))
    return 1 if f.items else 0


if __name__ == "__main__":
    sys.exit(main())
