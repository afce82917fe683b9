#!/usr/bin/env python3
"""The host started as a sandboxed browser's portal or proxy starts it: the arguments a browser
passes, an empty environment (no display, no HOME, no XDG folders, no PATH) and / as its working
folder. It must answer every request with a well-formed reply and end cleanly at end of input.

  bare_start_test.py HOST
"""
import base64
import json
import os
import struct
import subprocess
import sys

CLSID_FILE = "cbbabf03-d183-11d2-819c-00001c011f1d.so"
# The arguments each browser family gives the host it starts.
ARGUMENTS = {
    "firefox": ["/usr/lib/mozilla/native-messaging-hosts/org.torvelhost.host.json",
                "brellin@torvelhost.org"],
    "chromium": ["chrome-extension://gbacindpodggjkhjaedepchpkinaeoek/", "--parent-window=0"],
}
REQUESTS = [{"reqNativeVersion": {"generation": 7}}, {"reqVersion": {"generation": 8}},
            {"reqGetChallenge": {"generation": 9}}]


def frames(data):
    replies = []
    while data:
        if len(data) < 4:
            raise ValueError(f"{len(data)} bytes after the last reply")
        size = struct.unpack("=I", data[:4])[0]
        replies.append(json.loads(data[4:4 + size]))
        data = data[4 + size:]
    return replies


def main():
    host = os.path.abspath(sys.argv[1])
    with_component = os.path.exists(os.path.join(os.path.dirname(host), CLSID_FILE))
    failures = []
    for family, arguments in ARGUMENTS.items():
        sent = b"".join(struct.pack("=I", len(m)) + m
                        for m in (json.dumps(r).encode() for r in REQUESTS))
        run = subprocess.run([host, *arguments], input=sent, capture_output=True, env={}, cwd="/",
                             timeout=60)
        try:
            replies = frames(run.stdout)
        except ValueError as error:
            replies = []
            failures.append(f"{family}: the output is not replies alone ({error})")
        generations = [(r.get("generation") if "err_code" in r
                        else next(iter(r.values())).get("generation")) for r in replies]
        checks = [
            (run.returncode == 0, f"ends with status 0 ({run.returncode})"),
            (generations == [7, 8, 9], f"answers every request in order ({replies})"),
            (replies[:1] and "version" in replies[0].get("replNativeVersion", {}),
             "answers reqNativeVersion"),
        ]
        if with_component:
            challenge = replies[2].get("replGetChallenge", {}).get("challenge", "") if replies[2:] else ""
            checks += [
                (replies[1:2] and "replVersion" in replies[1], "the component answers reqVersion"),
                (len(base64.b64decode(challenge)) == 32, "the component gives a 32-byte challenge"),
            ]
        for passed, what in checks:
            print(("ok   " if passed else "FAIL ") + f"{family}: {what}")
            if not passed:
                failures.append(f"{family}: {what}")
        if run.stderr:
            print(f"{family}: the host said: {run.stderr.decode(errors='replace').strip()}")
    if not with_component:
        print("note: no signer component beside the host; its requests were not checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
