#!/usr/bin/env python3
"""The signing dialog on documents of every size, as a person meets it: the host's real dialog
on an X server in memory, a SoftHSM2 token, and the keyboard user of tests/support typing the
PIN and pressing Enter for Sign and OK. Each step is printed beside its floor, measured in the
same run, and the ratio between them:

  time to window   reqInteractiveSign sent -> the dialog's window mapped, against rendering
                   page 1 alone (pdftoppm -r 96 -f 1 -l 1; a document that is no PDF has none)
  PIN to reply     the Enter after the PIN -> replInteractiveSign, against sha256sum of the
                   document + one token signature (pkcs11-tool) + cp of the document
  peak memory      the host's peak (with any process it starts), against the document
  longest ping     the longest wait for the window's answer to _NET_WM_PING, sent as a window
                   manager would every 5 ms from the window's appearance to its close

  python3 bench/dialog/dialog_bench.py [--build build/default] [--rounds 3]
                                       [--documents one-page,text-2000,image-64,random-64]
                                       [--guard [memory,ping]]

Documents: a one-page PDF; a PDF of 2,000 pages of text; a PDF of four pages of random images
(64 MiB; image-N for N MiB); random bytes (random-N MiB), which are signed into a CMS. Times
and memory are the best of the rounds, the longest ping the worst. Every signed document is
checked after the round: a PDF with pdfsig and qpdf --check, a CMS with openssl cms -verify.

With --guard the exit status is 1 when the peak memory is over twice the document plus 64 MiB,
or a ping waited over 100 ms or the window answered none: targets that a busy machine does not
move (--guard memory or --guard ping checks one of them). The ping's wait is not judged while
the load average is over the number of processors, where any thread may wait that long for
one. Times are printed only. Exit status 77 when Xvfb, xdotool or SoftHSM2 are missing.

The ping tool takes the window manager's place on the server (the answers go to the one client
that redirects the root window's children), so the dialog is mapped and configured by it.
"""

import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "browser"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
import session_test as st  # noqa: E402
from dialog_user import XDOTOOL, XVFB, User, XServer  # noqa: E402

PIECE_BYTES = 786384
READ_WINDOW = 524288
TITLE = "Brellin"
MIB = 1 << 20
# The targets: on a 64 MiB document, and for the guard on any.
WINDOW_TARGET = 2.0
SIGN_TARGET = 1.5
MEMORY_FACTOR = 2
MEMORY_SPARE = 64 * MIB
PING_TARGET_MS = 100
# Enter is pressed this often after the PIN until OK closes the dialog.
ENTER_REPEAT = 0.05


# --- documents ---------------------------------------------------------------------------------

def pdf_of(objects):
    """A PDF of these object bodies (1 is the catalog), with a classic cross-reference table."""
    out = [b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"]
    size = len(out[0])
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(size)
        piece = b"%d 0 obj\n" % number + body + b"\nendobj\n"
        out.append(piece)
        size += len(piece)
    out.append(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    out.append(b"".join(b"%010d 00000 n \n" % offset for offset in offsets))
    out.append(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n"
               % (len(objects) + 1, size))
    return b"".join(out)


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n" % (dictionary, len(data)) + data + b"\nendstream"


def text_pdf(pages):
    """`pages` pages of Helvetica text, 50 lines each; objects 1 catalog, 2 pages, 3 font."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for page in range(pages):
        lines = b" ".join(b"(Page %d, line %d: the quick brown fox jumps over the lazy dog.) '"
                          % (page + 1, line + 1) for line in range(50))
        content = b"BT /F1 10 Tf 14 TL 56 760 Td " + lines + b" ET"
        objects.append(stream(b"", content))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                       b" /Resources << /Font << /F1 3 0 R >> >> >>" % (len(objects)))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    return pdf_of(objects)


def image_pdf(size, pages=4):
    """About `size` bytes in `pages` pages, each one picture of random colours."""
    width = 2048
    height = max(1, size // pages // (width * 3))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for _ in range(pages):
        objects.append(stream(b"/Type /XObject /Subtype /Image /Width %d /Height %d"
                              b" /ColorSpace /DeviceRGB /BitsPerComponent 8" % (width, height),
                              os.urandom(width * height * 3)))
        image = len(objects)
        objects.append(stream(b"", b"q 612 0 0 792 0 0 cm /Im0 Do Q"))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                       b" /Resources << /XObject << /Im0 %d 0 R >> >> >>"
                       % (len(objects), image))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    return pdf_of(objects)


def make_document(name):
    kind, _, number = name.partition("-")
    if kind == "one" and number == "page":
        return text_pdf(1)
    if kind == "text":
        return text_pdf(int(number))
    if kind == "image":
        return image_pdf(int(number) * MIB)
    if kind == "random":
        return os.urandom(int(number) * MIB)
    raise SystemExit(f"unknown document {name}")


# --- the host ----------------------------------------------------------------------------------

def frame(message):
    data = json.dumps(message, separators=(",", ":")).encode()
    return struct.pack("<I", len(data)) + data


def read_frame(pipe):
    header = pipe.read(4)
    if len(header) < 4:
        return None
    return json.loads(pipe.read(struct.unpack("<I", header)[0]))


def family(pid):
    """The process and all its descendants."""
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as f:
                    queue.extend(int(child) for child in f.read().split())
        except OSError:
            pass
    return found


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class MemoryWatch:
    """The largest memory of the host and the processes it runs at the same time, every 10 ms:
    their proportional set sizes added up, so pages a forked child shares with the host count
    once; and at least the host's own peak as the kernel keeps it."""

    def __init__(self, pid):
        self.pid = pid
        self.peak_kib = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def sample(self):
        total = sum(pss_kib(pid) for pid in family(self.pid))
        self.peak_kib = max(self.peak_kib, total, status_kib(self.pid, "VmHWM"))

    def run(self):
        while not self.done.wait(0.01):
            self.sample()

    def stop(self):
        self.sample()
        self.done.set()
        self.thread.join()
        return self.peak_kib * 1024


class Host:
    def __init__(self, host, env):
        self.process = subprocess.Popen([host, "chrome-extension://bench/"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.generation = 0

    def ask(self, name, **members):
        self.generation += 1
        self.process.stdin.write(frame({name: dict(members, generation=self.generation)}))
        self.process.stdin.flush()
        return read_frame(self.process.stdout)

    def upload(self, document):
        writer = threading.Thread(target=self._write_pieces, args=(document,))
        writer.start()
        replies = [read_frame(self.process.stdout)
                   for _ in range(0, len(document), PIECE_BYTES)]
        writer.join()
        return all(reply and "replAppendBuffer" in reply for reply in replies)

    def _write_pieces(self, document):
        for offset in range(0, len(document), PIECE_BYTES):
            self.generation += 1
            data = base64.b64encode(document[offset:offset + PIECE_BYTES]).decode()
            self.process.stdin.write(frame({"reqAppendBuffer": {"generation": self.generation,
                                                                "data": data}}))
        self.process.stdin.flush()

    def download(self):
        size = self.ask("reqBufferSize")["replBufferSize"]["size"]
        pieces = []
        for offset in range(0, size, READ_WINDOW):
            reply = self.ask("reqReadBuffer", offset=offset, size=READ_WINDOW)
            pieces.append(base64.b64decode(reply["replReadBuffer"]["data"]))
        return b"".join(pieces)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# --- one round ---------------------------------------------------------------------------------

class Ping:
    def __init__(self, tool, env):
        self.process = subprocess.Popen([tool, TITLE], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()  # "ready": watching the display

    def finish(self):
        self.process.stdin.close()
        out = self.process.stdout.read()
        self.process.wait(30)
        return dict((line.split()[0], float(line.split()[1])) for line in out.splitlines())


def dialog_round(args, env, display, document, check_path):
    """One signing of `document` in the dialog; its figures, and the signed document written to
    `check_path` when that is set."""
    host = Host(args.host, env)
    figures = {"ok": host.upload(document)}
    ping = Ping(args.ping, dict(env, DISPLAY=display))
    user = User(display, st.PIN, 120, repeat=ENTER_REPEAT)
    memory = MemoryWatch(host.process.pid)
    sent = time.monotonic()
    reply = host.ask("reqInteractiveSign")
    replied = time.monotonic()
    memory.sample()
    user.close()
    seen = ping.finish()
    figures["peak"] = memory.stop()
    figures["ok"] = figures["ok"] and reply is not None and "replInteractiveSign" in reply
    figures["window"] = seen["shown"] - sent if "shown" in seen else None
    figures["sign"] = replied - user.pin_entered if user.pin_entered else None
    # A window that never answers leaves no wait to measure: the figure would be its lifetime.
    figures["ping"] = seen.get("longest") if seen.get("pings") else None
    if "shown" in seen and user.pin_entered:
        figures["ping_detail"] = (f"longest ping began {seen['longest_from'] - seen['shown']:.2f} s "
                                  f"after the window appeared, the PIN's Enter at "
                                  f"{user.pin_entered - seen['shown']:.2f} s, {seen.get('pings', 0):.0f} answers")
    if not figures["ok"]:
        figures["notes"] = f"reply {reply}; user: {', '.join(user.notes)}"
    if check_path and figures["ok"]:
        with open(check_path, "wb") as f:
            f.write(host.download())
    host.close()
    return figures


def timed(commands):
    start = time.monotonic()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def floors(path, is_pdf, work, token_env):
    """Rendering page 1, and hashing + one signature + a copy, measured now."""
    window = timed([["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", path,
                     os.path.join(work, "page")]]) if is_pdf else None
    digest = os.path.join(work, "digest")
    with open(digest, "wb") as f:
        f.write(os.urandom(32))
    copy = os.path.join(work, "copy")
    sign = timed([["sha256sum", path],
                  ["env", f"SOFTHSM2_CONF={token_env['SOFTHSM2_CONF']}", "pkcs11-tool",
                   "--module", st.softhsm_module(), "--token-label", "torvel-browser", "--login",
                   "--pin", st.PIN, "--sign", "--mechanism", "SHA256-RSA-PKCS", "--id", "01",
                   "-i", digest, "-o", os.path.join(work, "signature")],
                  ["cp", path, copy]])
    os.unlink(copy)
    return window, sign


def check_signed(path, is_pdf, certificate_pem):
    """Whether the signed document verifies with the outside tools."""
    if is_pdf:
        report = subprocess.run(["pdfsig", path], capture_output=True, text=True).stdout
        qpdf = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        return ("Signature is Valid." in report and "Total document signed" in report
                and qpdf.returncode == 0)
    return subprocess.run(["openssl", "cms", "-verify", "-purpose", "any", "-inform", "DER", "-binary", "-in",
                           path, "-CAfile", certificate_pem, "-out", os.devnull],
                          capture_output=True).returncode == 0


# --- the report --------------------------------------------------------------------------------

def ratio(value, floor):
    return f"{value / floor:.1f}x" if value is not None and floor else "—"


def seconds(value):
    return f"{value:.2f} s" if value is not None else "—"


def ping_text(best):
    if best.get("unanswered"):
        return "no answer"
    return f"{best.get('ping', 0):.0f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "default"))
    parser.add_argument("--documents", default="one-page,text-2000,image-64,random-64")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--guard", nargs="?", const="memory,ping", default="",
                        help="the targets whose miss fails the run: memory, ping or both")
    args = parser.parse_args()
    args.host = os.path.join(args.build, "torvelhost")
    args.ping = os.path.join(args.build, "bench", "dialog", "window_ping")
    for tool in (XVFB, XDOTOOL, args.host, args.ping):
        if not os.access(tool, os.X_OK):
            print(f"skipped: {tool} is missing")
            return 77
    if not st.softhsm_module():
        print("skipped: SoftHSM2 is missing")
        return 77

    work = tempfile.mkdtemp(prefix="dialog-bench-")
    log = open(os.path.join(work, "xvfb.log"), "w")
    server = XServer(log)
    failed = []  # over a guarded target
    unjudged = []  # a late ping on a machine busier than its processors
    broken = []  # not signed, or not verified
    details = {}
    try:
        if not server.display:
            print("skipped: Xvfb did not start")
            return 77
        token_env, certificate = st.make_token(work)
        certificate_pem = os.path.join(work, "signer.pem")
        subprocess.run(["openssl", "x509", "-inform", "DER", "-out", certificate_pem],
                       input=certificate, check=True)
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "torvelhost"))
        with open(os.path.join(config, "torvelhost", "digest.json"), "w") as f:
            json.dump({"module": st.softhsm_module(), "token": "torvel-browser"}, f)
        env = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
        env.update(token_env, DISPLAY=server.display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=config, TORVELHOST_COMPONENT_PATH=args.build)

        print(f"the dialog, best of {args.rounds} (longest ping: the worst), load average "
              f"{os.getloadavg()[0]:.1f}")
        header = (f"| {'document':<22} | {'time to window':>14} | {'render p. 1':>11} | ratio"
                  f" | {'PIN to reply':>12} | {'hash+sign+cp':>12} | ratio"
                  f" | {'peak memory':>11} | {'/ document':>10} | {'longest ping':>12} |")
        print(header)
        print("|" + "|".join("-" * (len(cell)) for cell in header.split("|")[1:-1]) + "|")
        for name in args.documents.split(","):
            document = make_document(name)
            is_pdf = document.startswith(b"%PDF-")
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(document)
            best = {}
            for round_number in range(args.rounds):
                window_floor, sign_floor = floors(path, is_pdf, work, token_env)
                checked = os.path.join(work, "signed") if round_number == 0 else None
                run = dialog_round(args, env, server.display, document, checked)
                if not run["ok"]:
                    broken.append(f"{name}: the dialog did not sign ({run.get('notes')})")
                    break
                if checked:
                    if not check_signed(checked, is_pdf, certificate_pem):
                        broken.append(f"{name}: the signed document does not verify")
                    os.unlink(checked)
                for key, value in (("window", run["window"]), ("sign", run["sign"]),
                                   ("peak", run["peak"]), ("window_floor", window_floor),
                                   ("sign_floor", sign_floor)):
                    if value is not None:
                        best[key] = min(best.get(key, value), value)
                if run["ping"] is None:
                    best["unanswered"] = True
                elif run["ping"] >= best.get("ping", 0):
                    best["ping"] = run["ping"]
                details[name] = run.get("ping_detail", "")
            os.unlink(path)
            if not best:
                continue
            size = len(document)
            peak = best["peak"]
            print(f"| {name + f' ({size / MIB:.1f} MiB)':<22} | {seconds(best.get('window')):>14}"
                  f" | {seconds(best.get('window_floor')):>11}"
                  f" | {ratio(best.get('window'), best.get('window_floor')):>5}"
                  f" | {seconds(best.get('sign')):>12} | {seconds(best.get('sign_floor')):>12}"
                  f" | {ratio(best.get('sign'), best.get('sign_floor')):>5}"
                  f" | {peak / MIB:>7.0f} MiB | {peak / size:>9.1f}x"
                  f" | {ping_text(best):>12} |")
            memory_limit = MEMORY_FACTOR * size + MEMORY_SPARE
            if peak > memory_limit:
                failed.append(("memory", f"{name}: peak memory {peak / MIB:.0f} MiB is over "
                              f"{memory_limit / MIB:.0f} MiB"))
            if best.get("unanswered"):
                failed.append(("ping", f"{name}: the window answered no ping"))
            elif best.get("ping", 0) > PING_TARGET_MS:
                late = f"{name}: the window did not answer for {best['ping']:.0f} ms"
                # Beyond its processors a machine keeps any thread waiting that long.
                load = os.getloadavg()[0]
                if load > os.cpu_count():
                    unjudged.append(f"{late}, at load {load:.1f} on {os.cpu_count()} processors")
                else:
                    failed.append(("ping", late))
        print(f"targets: time to window <= {WINDOW_TARGET}x, PIN to reply <= {SIGN_TARGET}x "
              f"(on 64 MiB), peak memory <= {MEMORY_FACTOR}x the document + "
              f"{MEMORY_SPARE // MIB} MiB, longest ping <= {PING_TARGET_MS} ms")
        for name, detail in details.items():
            print(f"  {name}: {detail}")
        for _, failure in failed:
            print("  over target: " + failure)
        for failure in unjudged:
            print("  over target, not guarded: " + failure)
        for failure in broken:
            print("  FAILED: " + failure)
    finally:
        server.close()
        log.close()
        shutil.rmtree(work, ignore_errors=True)
    guarded = args.guard.split(",")
    return 1 if broken or any(target in guarded for target, _ in failed) else 0


if __name__ == "__main__":
    sys.exit(main())
