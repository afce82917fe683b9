"""The host's signing dialog driven as a user would: an X server for it to show on, and a
user who types the PIN and presses OK. Shared by the browser and the smart-card tests."""

import os
import select
import signal
import subprocess
import threading
import time

XVFB = "/usr/bin/Xvfb"
XDOTOOL = "/usr/bin/xdotool"
# The dialog's window title, matched whole.
DIALOG_TITLE = "^Brellin$"


class XServer:
    """Xvfb on the first free display, for the host's dialog; `display` is None when it could
    not start. Its output goes to `log`, an open file."""

    def __init__(self, log):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            [XVFB, "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True, pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n") and select.select([read], [], [], 10)[0]:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip() if number.strip() else None

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class User:
    """Waits on its own thread for the dialog, gives it the input focus (there is no window
    manager to do it), types the PIN and Enter, then presses Enter every `repeat` seconds while
    the dialog is shown: OK is enabled a moment after the signature, and Enter then presses it.
    `notes` says what it saw and when; `pin_entered` is the monotonic time just before the Enter
    after the PIN."""

    def __init__(self, display, pin, timeout, repeat=0.5):
        self.env = dict(os.environ, DISPLAY=display)
        self.pin = pin
        self.timeout = timeout
        self.repeat = repeat
        self.pin_entered = None
        self.done = threading.Event()
        self.started = time.monotonic()
        self.notes = []
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def xdotool(self, *arguments, timeout=20):
        return subprocess.run([XDOTOOL, *arguments], env=self.env, capture_output=True,
                              text=True, timeout=timeout)

    def dialog_shown(self):
        return self.xdotool("search", "--onlyvisible", "--name", DIALOG_TITLE).stdout.split()

    def note(self, what):
        self.notes.append(f"{what} after {time.monotonic() - self.started:.1f} s")

    def run(self):
        deadline = time.monotonic() + self.timeout
        windows = []
        while not windows and not self.done.is_set() and time.monotonic() < deadline:
            windows = self.dialog_shown()
            time.sleep(0.2)
        if not windows:
            self.note("no dialog appeared")
            return
        self.note("dialog shown")
        self.xdotool("windowfocus", "--sync", windows[0])
        self.xdotool("type", "--delay", "40", self.pin)
        self.pin_entered = time.monotonic()
        self.xdotool("key", "Return")
        while not self.done.is_set() and time.monotonic() < deadline:
            time.sleep(self.repeat)
            if not self.dialog_shown():
                self.note("dialog closed")
                return
            self.xdotool("key", "Return")
        self.note("dialog still open")

    def close(self):
        self.done.set()
        self.thread.join()
