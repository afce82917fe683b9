#!/usr/bin/env python3
"""Debian's Chromium with its user-data folder where a Chromium fork keeps its own (Brave, Edge,
Vivaldi, Opera), the host registered per user by scripts/register-host.sh and every manifest
but the one in that folder taken away: a page of an allowed site must reach the host. With no
manifest there, the page must get error 1004 (no host answered) from the add-on.

This tests the folder logic that Chromium and its forks share (a browser reads the manifests
from NativeMessagingHosts in its user-data folder), not the forks themselves, which are not
Debian packages.

Exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from session_test import (BROWSERS, Board, Failures, Service, browser_environment,
                          chromium_grant, chromium_install, enter_network_namespace, skip,
                          start_chromium, stop_process, wait_for_results, replies_by_step)

MANIFEST = "org.torvelhost.host.json"
# The fork, its user-data folder under the XDG configuration folder, whether its folder keeps
# the manifest.
CASES = [
    ("brave", "BraveSoftware/Brave-Browser", True),
    ("edge", "microsoft-edge", True),
    ("vivaldi", "vivaldi", True),
    ("opera", "opera", True),
    ("brave, its manifest taken away", "BraveSoftware/Brave-Browser", False),
]


def register_only(source_dir, host, env, keep):
    """Registers the host for this user's browsers, then removes every manifest outside `keep`
    (None: every manifest)."""
    register = os.path.join(source_dir, "scripts", "register-host.sh")
    subprocess.run([register, "--host", host], env=env, check=True, stdout=subprocess.DEVNULL)
    listed = subprocess.run([register, "--list"], env=env, check=True, capture_output=True,
                            text=True).stdout
    for line in listed.splitlines():
        folder = line.split(" ", 2)[2]
        if folder != keep:
            os.remove(os.path.join(folder, MANIFEST))


def run_case(args, work, folder, keep_manifest, log):
    env = browser_environment(work)
    user_data = os.path.join(env["XDG_CONFIG_HOME"], folder)
    register_only(args.source_dir, os.path.abspath(args.host), env,
                  os.path.join(user_data, "NativeMessagingHosts") if keep_manifest else None)
    here = os.path.dirname(os.path.abspath(__file__))
    key = os.path.join(args.source_dir, "tests", "keys", "challenge-dev-key.pem")
    board = Board()
    service = Service(here, b"", key, board=board)
    threading.Thread(target=service.serve_forever, daemon=True).start()
    try:
        chromium_install(args.chromium_addon, user_data, env, log)
        chromium_grant(user_data, [service.origin()])
        url = f"{service.origin()}/page.html?mode=basic&name=fork"
        process, _ = start_chromium(args.chromium_addon, user_data, url, env, log)
        try:
            results = wait_for_results(board, ["fork"], args.timeout)
        finally:
            stop_process(process)
    finally:
        service.shutdown()
    return replies_by_step(results.get("fork", {})).get("nativeVersion")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--chromium-addon", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--host-version", required=True)
    parser.add_argument("--timeout", type=float, default=90)
    args = parser.parse_args()
    if not os.access(BROWSERS["chromium"], os.X_OK):
        skip(f"{BROWSERS['chromium']} is not installed")
    if os.path.exists(f"/etc/chromium/native-messaging-hosts/{MANIFEST}"):
        skip("the host is registered for every user here, which hides the per-user folders")
    enter_network_namespace()

    f = Failures()
    answered = {"replNativeVersion": {"generation": 7, "version": args.host_version}}
    for name, folder, keep in CASES:
        with tempfile.TemporaryDirectory(prefix="torvel-fork-") as work:
            log_path = os.path.join(work, "browser.log")
            with open(log_path, "wb") as log:
                reply = run_case(args, work, folder, keep, log)
            if keep:
                passed = reply == answered
                f.check(passed, f"{name}: the host registered in ~/.config/{folder} answers "
                                f"({reply})")
            else:
                passed = (reply or {}).get("err_code") == 1004
                f.check(passed, f"{name}: the page gets error 1004, no host answered ({reply})")
            if not passed:
                with open(log_path, "rb") as log:
                    print(log.read()[-3000:].decode(errors="replace"))
    return 1 if f.items else 0


if __name__ == "__main__":
    sys.exit(main())
