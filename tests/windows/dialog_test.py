#!/usr/bin/env python3
"""The signing dialog of the Windows build under Wine and Xvfb, with the test signing control.

A real window of dialog resource 104 is driven with real key presses (XTEST through xdotool);
the control records what it was told and what it saw of the dialog.

Usage: dialog_test.py <command that runs the host>   (DISPLAY and the Wine prefix set up)
"""
import os
import select
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HOST = sys.argv.pop(1) if len(sys.argv) > 1 else None

HELLO = "aGVsbG8="  # "hello"
SIGNED_HELLO = "c2lnbmVkOmhlbGxv"  # "signed:hello"
APPEND = '{"reqAppendBuffer":{"generation":1,"data":"%s"}}' % HELLO
SIGN = '{"reqInteractiveSign":{"generation":5}}'
READ = '{"reqReadBuffer":{"generation":7,"offset":0,"size":100}}'
START_UP = [
    "ShowDocumentView -1",
    "ShowCertificateView -1",
    "ShowPinEntry -1",
    "ShowSignButton -1",
    "ShowStatusLine -1",
    "SetFirstPage 0",
    "SetDetachedSignature 0",
    "SetZoom 1 0.000000",
    "SetCertificateFilter 2 33152",
    "LoadDocument hello",
]


def frame(text):
    data = text.encode()
    return struct.pack("<I", len(data)) + data


class Host:
    """The host under Wine over real pipes, one request and one reply at a time."""

    def __init__(self, log, ready_after):
        env = dict(os.environ,
                   TORVELHOST_TEST_CONTROL_LOG=log,
                   TORVELHOST_TEST_CONTROL_READY_AFTER=str(ready_after))
        self.err = tempfile.TemporaryFile()
        self.process = subprocess.Popen([HOST, "chrome-extension://wine-test/"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.err)

    def send(self, text):
        self.process.stdin.write(frame(text))
        self.process.stdin.flush()

    def read_exactly(self, count, timeout):
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < count:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def reply(self, timeout=20):
        field = self.read_exactly(4, timeout)
        if field is None:
            return None
        return self.read_exactly(struct.unpack("<I", field)[0], timeout).decode()

    def finish(self):
        if not self.process.stdin.closed:
            self.process.stdin.close()
        try:
            return self.process.wait(timeout=20)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
            self.err.close()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def dialog_window():
    found = xdotool("search", "--name", "^Brellin$").stdout.split()
    return found[0] if found else None


def press(window, key):
    xdotool("windowfocus", "--sync", window)
    xdotool("key", key)


def read_log(path):
    try:
        with open(path) as log:
            return log.read().splitlines()
    except FileNotFoundError:
        return []


def fields(line):
    return dict(item.split("=", 1) for item in line.split()[1:])


def rect(text):
    return [int(v) for v in text.split(",")]


class SigningDialog(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.folder.name, "control.log")

    def tearDown(self):
        self.folder.cleanup()

    def open_dialog(self, ready_after):
        host = Host(self.log, ready_after)
        self.addCleanup(host.finish)
        host.send(APPEND)
        self.assertEqual(host.reply(), '{"replAppendBuffer":{"generation":1}}')
        host.send(SIGN)
        window = wait_for(dialog_window, 20, "the dialog")
        return host, window

    def test_ok_is_enabled_once_ready_and_replaces_the_buffer(self):
        host, window = self.open_dialog(ready_after=1)
        ready = wait_for(lambda: [l for l in read_log(self.log) if l.startswith("IsReady")
                                  and "ok=1" in l], 10, "OK to be enabled")
        press(window, "Return")
        self.assertEqual(host.reply(), '{"replInteractiveSign":{"generation":5}}')
        host.send(READ)
        self.assertEqual(host.reply(),
                         '{"replReadBuffer":{"generation":7,"data":"%s"}}' % SIGNED_HELLO)
        self.assertEqual(host.finish(), 0)

        log = read_log(self.log)
        self.assertEqual(log[:len(START_UP)], START_UP)
        questions = [fields(l) for l in log if l.startswith("IsReady")]
        # Disabled when shown, still disabled after the first "not ready", enabled after the
        # first -1, and the control stays hosted in an AtlAxWin80 window above the buttons.
        self.assertEqual([q["ok"] for q in questions[:3]], ["0", "0", "1"])
        self.assertTrue(ready)
        for q in questions:
            right, bottom = rect(q["client"])
            self.assertEqual(rect(q["okrect"]), [right - 260, bottom - 40, right - 140, bottom - 10])
            self.assertEqual(rect(q["cancelrect"]),
                             [right - 130, bottom - 40, right - 10, bottom - 10])
            self.assertEqual(rect(q["hostrect"]), [0, 0, right, bottom - 50])
        self.assertEqual(log[-2:], ["SaveDocument", "Destroy"])

    def test_cancel_leaves_the_buffer_and_enter_does_nothing_before_ready(self):
        host, window = self.open_dialog(ready_after=1000)
        wait_for(lambda: any(l.startswith("IsReady") for l in read_log(self.log)), 10,
                 "the first readiness question")
        # Enter goes to the default button, OK, which is disabled: the dialog stays open.
        press(window, "Return")
        time.sleep(1.5)
        self.assertIsNotNone(dialog_window())
        press(window, "Escape")
        self.assertEqual(host.reply(),
                         '{"generation":5,"err_code":8,"err_msg":"User cancelled"}')
        host.send(READ)
        self.assertEqual(host.reply(),
                         '{"replReadBuffer":{"generation":7,"data":"%s"}}' % HELLO)
        self.assertEqual(host.finish(), 0)
        self.assertNotIn("SaveDocument", read_log(self.log))


if __name__ == "__main__":
    if not HOST:
        sys.exit(__doc__)
    unittest.main(verbosity=2)
