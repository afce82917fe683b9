#!/usr/bin/env python3
"""A signing session from a web page through a real browser, the add-on and the host.

The page (served on loopback) talks to the add-on, the add-on to the host over native
messaging, and the host to a signer component. A small service on loopback answers the
challenge with the development key, as the signing portal's back end would.

  relay: the browser pipeline itself, with the fault-injection component when it is built
         (a full session, whose signature is not a real one) or with no component at all;
         beside it a page on [::1], and pages the add-on must not serve: another host, another
         port of an allowed host (Chromium only: Firefox grants whole hosts), a subdomain of an
         allowed origin, and an allowed origin in an iframe. These must hear nothing from the
         add-on and start no host.
  token: the real signer component over a SoftHSM2 token; the signature is checked with
         OpenSSL against the certificate the host reported. Skipped when the component is
         not built.

Exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import base64
import fcntl
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SKIP = 77
CLSID_FILE = "cbbabf03-d183-11d2-819c-00001c011f1d.so"
GECKO_ID = "brellin@torvelhost.org"
CHROMIUM_ID = "gbacindpodggjkhjaedepchpkinaeoek"
BROWSERS = {
    "chromium": "/usr/lib/chromium/chromium",
    "firefox": "/usr/lib/firefox-esr/firefox-esr",
}
PIN = "1234"
# The host's version, as the build sets it (--host-version).
HOST_VERSION = None
DOCUMENT_SIZE = 5 * 1024 * 1024


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            self.items.append(what)


# --- an isolated network: loopback only -------------------------------------------------------

def bring_loopback_up():
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH14x", b"lo", 0)
        flags = struct.unpack("16sH14x", fcntl.ioctl(s, siocgifflags, request))[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH14x", b"lo", flags | iff_up))


def enter_network_namespace():
    """Runs this script again in a network namespace of its own, when the system allows it."""
    if os.environ.get("TORVELHOST_TEST_SESSION_NETNS") == "1":
        bring_loopback_up()
        return
    unshare = shutil.which("unshare")
    if unshare and subprocess.run([unshare, "-n", "true"], capture_output=True).returncode == 0:
        env = dict(os.environ, TORVELHOST_TEST_SESSION_NETNS="1")
        sys.exit(subprocess.run([unshare, "-n", "--", sys.executable, *sys.argv], env=env).returncode)
    print("note: no network namespace here; the browser runs with the machine's network")


# --- the test page and the challenge service --------------------------------------------------

class Board:
    """The results that pages posted, by page name, shared by every server of a run."""

    def __init__(self):
        self.results = {}
        self.arrived = threading.Condition()
        self.addon_ready = False
        # Pages that have started, by name.
        self.loaded = set()


class Service(http.server.ThreadingHTTPServer):
    def __init__(self, page_dir, document, challenge_key, port=0, address="127.0.0.1",
                 board=None):
        if ":" in address:
            self.address_family = socket.AF_INET6
        super().__init__((address, port), ServiceHandler)
        self.page_dir = page_dir
        self.document = document
        self.challenge_key = challenge_key
        self.board = board or Board()
        self.results = self.board.results
        self.arrived = self.board.arrived

    @property
    def port(self):
        return self.server_address[1]

    def origin(self, host=None):
        host = host or (f"[{self.server_address[0]}]" if ":" in self.server_address[0]
                        else self.server_address[0])
        return f"http://{host}:{self.port}"


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    TYPES = {"page.html": "text/html", "page.js": "text/javascript"}

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0].lstrip("/")
        if path in self.TYPES:
            with open(os.path.join(self.server.page_dir, path), "rb") as f:
                self.reply(200, f.read(), self.TYPES[path])
        elif path == "addon-ready":
            self.reply(200, json.dumps(self.server.board.addon_ready).encode(), "application/json")
        elif path == "document.bin":
            self.reply(200, self.server.document, "application/octet-stream")
        else:
            self.reply(404, b"not found")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        path, _, query = self.path.partition("?")
        if path == "/answer":
            self.reply(200, answer_challenge(self.server.challenge_key, body))
        elif path == "/addon-ready":
            self.server.board.addon_ready = True
            self.reply(200, b"noted")
        elif path == "/loaded":
            with self.server.arrived:
                self.server.board.loaded.add(urllib.parse.parse_qs(query).get("name", [""])[0])
                self.server.arrived.notify_all()
            self.reply(200, b"noted")
        elif path == "/result":
            name = urllib.parse.parse_qs(query).get("name", [""])[0]
            with self.server.arrived:
                self.server.results[name] = json.loads(body)
                self.server.arrived.notify_all()
            self.reply(200, b"thanks")
        else:
            self.reply(404, b"not found")


def answer_challenge(key, challenge_text):
    """Signs the 32 challenge bytes as a SHA-256 digest value (RSA PKCS#1 v1.5 over DigestInfo)."""
    challenge = base64.b64decode(challenge_text.strip(), validate=True)
    signed = subprocess.run(
        ["openssl", "pkeyutl", "-sign", "-inkey", key, "-pkeyopt", "digest:sha256"],
        input=challenge, capture_output=True, check=True).stdout
    return base64.b64encode(signed)


def wait_for_loaded(board, name, timeout):
    deadline = time.monotonic() + timeout
    with board.arrived:
        while name not in board.loaded and time.monotonic() < deadline:
            board.arrived.wait(max(0, deadline - time.monotonic()))
        return name in board.loaded


def wait_for_results(board, names, timeout):
    deadline = time.monotonic() + timeout
    with board.arrived:
        while not all(n in board.results for n in names):
            left = deadline - time.monotonic()
            if left <= 0:
                break
            board.arrived.wait(left)
        return dict(board.results)


# --- a SoftHSM2 token with a signing key and its certificate ----------------------------------

def softhsm_module():
    for path in ("/usr/lib/softhsm/libsofthsm2.so",
                 "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so",
                 "/usr/lib/aarch64-linux-gnu/softhsm/libsofthsm2.so"):
        if os.path.exists(path):
            return path
    return None


def make_token(folder):
    """A token holding an RSA key and a certificate for it; gives (environment, certificate DER)."""
    tokens = os.path.join(folder, "tokens")
    os.makedirs(tokens)
    conf = os.path.join(folder, "softhsm2.conf")
    with open(conf, "w") as f:
        f.write(f"directories.tokendir = {tokens}\nobjectstore.backend = file\n")
    env = dict(os.environ, SOFTHSM2_CONF=conf)
    key, cert = os.path.join(folder, "sign-key.pem"), os.path.join(folder, "sign-cert.der")

    def run(*command):
        subprocess.run(command, env=env, check=True, capture_output=True)

    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
        "-outform", "DER", "-out", cert, "-days", "30", "-subj", "/CN=Browser Session Signer",
        "-addext", "keyUsage=critical,digitalSignature,nonRepudiation")
    run("softhsm2-util", "--init-token", "--free", "--label", "torvel-browser",
        "--pin", PIN, "--so-pin", "87654321")
    run("softhsm2-util", "--import", key, "--token", "torvel-browser", "--label", "signer",
        "--id", "01", "--pin", PIN)
    run("pkcs11-tool", "--module", softhsm_module(), "--token-label", "torvel-browser",
        "--login", "--pin", PIN, "--write-object", cert, "--type", "cert", "--id", "01",
        "--label", "signer")
    with open(cert, "rb") as f:
        return {"SOFTHSM2_CONF": conf}, f.read()


# --- the browsers -----------------------------------------------------------------------------

class CdpPipe:
    """The DevTools protocol over the pipe Chromium opens on descriptors 3 and 4."""

    def __init__(self, to_browser, from_browser):
        self.to_browser = os.fdopen(to_browser, "wb", buffering=0)
        self.from_browser = os.fdopen(from_browser, "rb", buffering=0)
        self.buffer = b""
        self.next_id = 1

    def call(self, method, params=None, session=None, timeout=60):
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.next_id += 1
        self.to_browser.write(json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            while b"\0" not in self.buffer:
                if time.monotonic() > deadline:
                    raise TimeoutError(method)
                chunk = self.from_browser.read(1 << 20)
                if not chunk:
                    raise EOFError("the browser closed the DevTools pipe")
                self.buffer += chunk
            raw, _, self.buffer = self.buffer.partition(b"\0")
            answer = json.loads(raw)
            if answer.get("id") == message["id"]:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer["result"]
            if "method" in answer:
                self.event(answer)

    def event(self, message):
        """An event that came while waiting for a reply; dropped here."""

    def evaluate(self, session, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                 "returnByValue": True, "userGesture": True},
                           session)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"].get("text", "script failed"))
        return result["result"].get("value")

    def open(self, url):
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        return self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]


def start_process(command, env, log, **kwargs):
    return subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True, **kwargs)


def stop_process(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


# Granting host permissions: the browsers ask the user, and a headless browser has nobody to
# click. The grants are written into the test profile where each browser keeps the permissions
# a user granted, so the add-on under test is the one that ships.

def chromium_command(addon, user_data, *extra):
    """Chromium with the unpacked add-on at `addon` as the only one, or, with None, with the
    add-ons the browser installs itself."""
    loaded = [f"--load-extension={addon}", f"--disable-extensions-except={addon}"] if addon else []
    return [BROWSERS["chromium"], "--headless=new", "--no-sandbox", "--disable-gpu",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-first-run", f"--user-data-dir={user_data}",
            # Pages in tabs behind the options page keep their timers at full speed.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            *loaded, *extra]


def chromium_install(addon, user_data, env, log):
    """Starts Chromium once so that it installs the add-on and writes its settings."""
    preferences = os.path.join(user_data, "Default", "Preferences")
    process = start_process(chromium_command(addon, user_data, "about:blank"), env, log)
    deadline = time.monotonic() + 60
    try:
        while time.monotonic() < deadline:
            try:
                with open(preferences) as f:
                    if CHROMIUM_ID in json.load(f).get("extensions", {}).get("settings", {}):
                        break
            except (OSError, ValueError):
                pass
            time.sleep(0.2)
    finally:
        stop_process(process)


def chromium_grant(user_data, origins, active=True):
    """Adds host permissions for the origins as Chromium stores a user's grant. Not active: as
    Chromium keeps a grant the user gave once and that is not in force, which the add-on's
    permission request takes up again without a prompt."""
    path = os.path.join(user_data, "Default", "Preferences")
    with open(path) as f:
        preferences = json.load(f)
    settings = preferences["extensions"]["settings"][CHROMIUM_ID]
    patterns = [f"{o}/*" for o in origins]
    keys = ("granted_permissions", "runtime_granted_permissions", "active_permissions")
    for key in keys if active else keys[:2]:
        entry = settings.setdefault(key, {})
        entry.setdefault("api", [])
        entry.setdefault("manifest_permissions", [])
        entry.setdefault("scriptable_host", [])
        entry["explicit_host"] = sorted(set(entry.get("explicit_host", [])) | set(patterns))
    with open(path, "w") as f:
        json.dump(preferences, f)


class Chromium:
    """What a test does in a running Chromium: grants through the add-on's own page."""

    def __init__(self, cdp):
        self.cdp = cdp
        self.options = cdp.open(f"chrome-extension://{CHROMIUM_ID}/options.html")

    def grant(self, origins):
        """Asks for the permissions from the options page, as its Allow button does."""
        patterns = json.dumps([f"{o}/*" for o in origins])
        return self.cdp.evaluate(self.options, f"chrome.permissions.request({{origins: {patterns}}})")

    def listed(self):
        return options_page_list(self.cdp, self.options)

    PANEL = ("({site: document.getElementById('site').textContent,"
             " state: document.getElementById('state').textContent,"
             " offers: ['allow', 'revoke'].filter((id) => !document.getElementById(id).hidden)})")

    def toolbar_panel(self, page_url):
        """Opens the add-on's toolbar panel over the tab of `page_url`, reads what it offers,
        takes the site back with its button and reads it again."""
        targets = self.cdp.call("Target.getTargets")["targetInfos"]
        tab = next(t for t in targets if t["url"] == page_url)
        self.cdp.call("Target.activateTarget", {"targetId": tab["targetId"]})
        worker = next(t for t in targets
                      if t["type"] == "service_worker" and CHROMIUM_ID in t["url"])
        session = self.cdp.call("Target.attachToTarget",
                                {"targetId": worker["targetId"], "flatten": True})["sessionId"]
        self.cdp.evaluate(session, "chrome.action.openPopup()")
        panel = wait_for_value(lambda: next(
            (t["targetId"] for t in self.cdp.call("Target.getTargets")["targetInfos"]
             if t["url"].endswith("/popup.html")), None))
        session = self.cdp.call("Target.attachToTarget",
                                {"targetId": panel, "flatten": True})["sessionId"]
        before = wait_for_value(lambda: (lambda p: p if p["state"] else None)(
            self.cdp.evaluate(session, self.PANEL)))
        self.cdp.evaluate(session, "document.getElementById('revoke').click()")
        after = wait_for_value(lambda: (lambda p: p if "allow" in p["offers"] else None)(
            self.cdp.evaluate(session, self.PANEL)))
        return before, after


def start_chromium(addon, user_data, url, env, log, pipe=CdpPipe):
    """Chromium with the add-on, showing `url`, its DevTools protocol on a pipe (descriptors 3
    and 4 in the browser): the process, and the pipe made by `pipe`."""
    cmd_read, cmd_write = os.pipe()
    reply_read, reply_write = os.pipe()

    def descriptors():
        # Copies first, so that neither end is overwritten while moving the other.
        commands, replies = os.dup(cmd_read), os.dup(reply_write)
        os.dup2(commands, 3)
        os.dup2(replies, 4)

    process = start_process(chromium_command(addon, user_data, "--remote-debugging-pipe", url),
                            env, log, preexec_fn=descriptors, pass_fds=(3, 4))
    os.close(cmd_read)
    os.close(reply_write)
    return process, pipe(cmd_write, reply_read)


def run_chromium(args, work, env, urls, log):
    """Chromium started with the first page on its command line (headless, it takes one), once
    the add-on is installed and the sites granted; the other pages are opened after."""
    user_data = os.path.join(env["XDG_CONFIG_HOME"], "chromium")
    chromium_install(args.chromium_addon, user_data, env, log)
    chromium_grant(user_data, urls["granted"])
    chromium_grant(user_data, urls.get("granted_later", []), active=False)
    process, cdp = start_chromium(args.chromium_addon, user_data, urls["pages"][0], env, log)
    try:
        for url in urls["pages"][1:]:
            cdp.open(url)
        yield Chromium(cdp)
    finally:
        stop_process(process)


def wait_for_value(probe, timeout=30):
    """The first value of `probe` that is not None, tried until the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = probe()
            if value is not None:
                return value
        except RuntimeError:
            pass
        time.sleep(0.2)
    return None


def options_page_list(cdp, session):
    """The sites the add-on's options page lists, once it has read the browser's grants."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            items = cdp.evaluate(session, "[...document.querySelectorAll('#origins li')]"
                                          ".map((li) => li.firstChild.textContent)")
            if items:
                return items
        except RuntimeError:
            pass
        time.sleep(0.2)
    return []


FIREFOX_PREFS = {
    "xpinstall.signatures.required": False,
    "extensions.autoDisableScopes": 0,
    "extensions.enabledScopes": 15,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "dom.security.https_first": False,
    # The add-on's and the pages' console messages go into the browser log.
    "devtools.console.stdout.chrome": True,
    "devtools.console.stdout.content": True,
}


def firefox_profile(xpi, profile, origins):
    """A profile with the add-on installed and host permissions granted for the origins' hosts
    (Firefox's patterns carry no port)."""
    os.makedirs(os.path.join(profile, "extensions"))
    shutil.copy(xpi, os.path.join(profile, "extensions", f"{GECKO_ID}.xpi"))
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in FIREFOX_PREFS.items():
            f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    with open(os.path.join(profile, "extension-preferences.json"), "w") as f:
        json.dump({GECKO_ID: {"permissions": [], "origins": firefox_patterns(origins)}}, f)


class Marionette:
    """Firefox's remote agent (Marionette), in the browser's own context."""

    def __init__(self, port, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.socket = socket.create_connection(("127.0.0.1", port), timeout=timeout)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.buffer = b""
        self.next_id = 1
        self.read()
        self.call("WebDriver:NewSession", {})
        self.call("Marionette:SetContext", {"value": "chrome"})

    def read(self):
        while b":" not in self.buffer:
            self.buffer += self.socket.recv(65536)
        size, _, self.buffer = self.buffer.partition(b":")
        while len(self.buffer) < int(size):
            self.buffer += self.socket.recv(65536)
        message, self.buffer = self.buffer[:int(size)], self.buffer[int(size):]
        return json.loads(message)

    def call(self, command, params):
        message = json.dumps([0, self.next_id, command, params]).encode()
        self.next_id += 1
        self.socket.sendall(str(len(message)).encode() + b":" + message)
        _, _, error, result = self.read()
        if error:
            raise RuntimeError(f"{command}: {error}")
        return result

    def script(self, source, *args):
        return self.call("WebDriver:ExecuteScript",
                         {"script": source, "args": list(args)})["value"]


class Firefox:
    """What a test does in a running Firefox: grants as Firefox records a user's answer to the
    add-on's permission request, and tells the running add-on."""

    GRANT = """
      const { ExtensionPermissions } = ChromeUtils.importESModule(
        "resource://gre/modules/ExtensionPermissions.sys.mjs");
      const extension = WebExtensionPolicy.getByID(arguments[0]).extension;
      return ExtensionPermissions.add(arguments[0], { permissions: [], origins: arguments[1] },
                                      extension).then(() => true);
    """

    def __init__(self, port):
        self.port = port
        self.marionette = None

    def grant(self, origins):
        self.marionette = self.marionette or Marionette(self.port)
        return self.marionette.script(self.GRANT, GECKO_ID, firefox_patterns(origins))


def firefox_patterns(origins):
    """Firefox's match patterns carry no port: a grant covers the origin's whole host."""
    return sorted({re.sub(r":[0-9]+$", "", o) + "/*" for o in origins})


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run_firefox(args, work, env, urls, log):
    """Firefox started with the pages on its command line, with the add-on installed and the
    sites granted in the profile."""
    profile = os.path.join(work, "profile")
    firefox_profile(args.xpi, profile, urls["granted"])
    port = free_port()
    with open(os.path.join(profile, "user.js"), "a") as f:
        f.write(f'user_pref("marionette.port", {port});\n')
    command = [BROWSERS["firefox"], "--headless", "--no-remote", "--marionette",
               "--remote-allow-system-access", "--profile",
               profile, *urls["pages"]]
    process = start_process(command, env, log)
    try:
        yield Firefox(port)
    finally:
        stop_process(process)


# --- checks -----------------------------------------------------------------------------------

def replies_by_step(result):
    return {s["name"]: s["reply"] for s in result.get("steps", [])}


def check_session(f, result, document, level, token_cert):
    r = replies_by_step(result)
    f.check("error" not in result, f"the page ran to the end ({result.get('error', '')})")
    f.check(r.get("nativeVersion") == {"replNativeVersion": {"generation": 7, "version": HOST_VERSION}},
            "reqNativeVersion answered with the page's generation and the version")
    version = r.get("version", {}).get("replVersion", {})
    f.check(version.get("generation") == 8 and bool(version.get("version")),
            f"reqVersion reports the component's version ({version.get('version')})")
    challenge = r.get("getChallenge", {}).get("replGetChallenge", {}).get("challenge", "")
    f.check(len(base64.b64decode(challenge or "")) == 32, "reqGetChallenge gives 32 bytes")
    for name, generation in (("verifyChallenge", 10), ("login", 11), ("clearBuffer", 13)):
        reply_name = "repl" + name[0].upper() + name[1:]
        f.check(r.get(name) == {reply_name: {"generation": generation}}, f"{name} succeeded")
    cert = r.get("getCert", {}).get("replGetCert", {})
    f.check(cert.get("generation") == 12 and bool(cert.get("name")) and bool(cert.get("data")),
            f"reqGetCert gives a name ({cert.get('name')}) and data")
    f.check(result.get("appendedPieces") == result.get("pieces") and result.get("pieces", 0) > 1,
            f"all {result.get('pieces')} pieces of the {len(document)}-byte document appended")
    too_large = r.get("tooLarge", {})
    f.check(too_large.get("err_code") == 1003 and too_large.get("generation") == 19
            and "1048576" in too_large.get("err_msg", ""),
            f"a request over the host's limit is refused by the add-on ({too_large.get('err_msg')})")
    f.check(r.get("bufferSize") == {"replBufferSize": {"generation": 15, "size": len(document)}},
            "reqBufferSize reports the document's size: the session outlived the refused request")
    f.check(result.get("readBackEqual") is True, "the document read back equals the one sent")
    f.check(r.get("readPastEnd") == {"generation": 17, "err_code": 9, "err_msg": "Invalid offset"},
            "an error reply reaches the page with its generation")
    digest = hashlib.sha256(document).digest()
    f.check(result.get("digest") == base64.b64encode(digest).decode(),
            "the page signed the SHA-256 of the document")
    sign = r.get("sign", {}).get("replSign", {})
    f.check(sign.get("generation") == 18 and sign.get("filename") == "document.bin"
            and bool(sign.get("signature")), "reqSign gives a signature and echoes the file name")
    if level != "token" or "data" not in cert or "signature" not in sign:
        return
    f.check(base64.b64decode(cert["data"]) == token_cert,
            "the certificate is the one on the token")
    with tempfile.TemporaryDirectory() as work:
        paths = {n: os.path.join(work, n) for n in ("cert.der", "digest", "signature", "key.pem")}
        for name, data in (("cert.der", base64.b64decode(cert["data"])), ("digest", digest),
                           ("signature", base64.b64decode(sign["signature"]))):
            with open(paths[name], "wb") as out:
                out.write(data)
        subprocess.run(["openssl", "x509", "-inform", "DER", "-in", paths["cert.der"], "-noout",
                        "-pubkey", "-out", paths["key.pem"]], check=True, capture_output=True)
        verified = subprocess.run(
            ["openssl", "pkeyutl", "-verify", "-pubin", "-inkey", paths["key.pem"], "-pkeyopt",
             "digest:sha256", "-in", paths["digest"], "-sigfile", paths["signature"]],
            capture_output=True)
    f.check(verified.returncode == 0, "OpenSSL verifies the signature with the certificate")


def check_without_component(f, result):
    r = replies_by_step(result)
    f.check(r.get("nativeVersion") == {"replNativeVersion": {"generation": 7, "version": HOST_VERSION}},
            "reqNativeVersion answered with the page's generation and the version")
    failed = r.get("getChallenge", {})
    f.check(failed.get("generation") == 9 and failed.get("err_code", 0) != 0,
            f"without a component reqGetChallenge gives an error reply ({failed.get('err_msg')})")


def check_silent(f, results, name, what):
    result = results.get(name)
    f.check(result is not None and result.get("heard") == [],
            f"{what} hears nothing from the add-on ({result and result.get('heard')})")


# --- main -------------------------------------------------------------------------------------

def grant_while_open(running, board, name, origins, timeout):
    """Allows the origins once the page `name` of one of them has loaded and the add-on served
    the first page, so that the page was open, and not served, before."""
    late = {"loaded": wait_for_loaded(board, name, timeout)}
    deadline = time.monotonic() + timeout
    while not board.addon_ready and time.monotonic() < deadline:
        time.sleep(0.2)
    # Time enough for the page to have said hello and heard nothing.
    time.sleep(2)
    late["served_before"] = name in board.results
    late["granted"] = running.grant(origins)
    return late


def host_wrapper(work, host):
    """A host that notes every start, so that the test can count them."""
    starts = os.path.join(work, "host-starts")
    wrapper = os.path.join(work, "torvelhost-counted")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\necho started >> '{starts}'\nexec '{host}' \"$@\"\n")
    os.chmod(wrapper, 0o755)
    return wrapper, starts


def browser_environment(work):
    """This process's environment with a home of its own in `work`, and no token or host
    settings of the caller's."""
    home = os.path.join(work, "home")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("TORVELHOST_", "SOFTHSM"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    return env


def register_counted_host(source_dir, work, host, env):
    """Registers the host for the browsers of `env`; gives the file that counts its starts."""
    wrapper, starts = host_wrapper(work, os.path.abspath(host))
    subprocess.run([os.path.join(source_dir, "scripts", "register-host.sh"), "--host", wrapper],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    return starts


def count_lines(path):
    try:
        with open(path) as f:
            return len(f.readlines())
    except FileNotFoundError:
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", choices=sorted(BROWSERS), required=True)
    parser.add_argument("--level", choices=("relay", "token"), required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--xpi", required=True)
    parser.add_argument("--chromium-addon", required=True)
    parser.add_argument("--fault-component-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--host-version", required=True)
    parser.add_argument("--timeout", type=float, default=240)
    args = parser.parse_args()
    global HOST_VERSION
    HOST_VERSION = args.host_version

    if not os.access(BROWSERS[args.browser], os.X_OK):
        skip(f"{BROWSERS[args.browser]} is not installed")
    host_dir = os.path.dirname(os.path.abspath(args.host))
    real_component = os.path.join(host_dir, CLSID_FILE)
    if args.level == "token":
        if not os.path.exists(real_component):
            skip("the signer component is not built")
        if not (shutil.which("softhsm2-util") and shutil.which("pkcs11-tool") and softhsm_module()):
            skip("SoftHSM2 or pkcs11-tool is not installed")
    enter_network_namespace()

    with tempfile.TemporaryDirectory(prefix="torvel-browser-") as work:
        env = browser_environment(work)
        token_cert = None
        if args.level == "token":
            token_env, token_cert = make_token(work)
            env.update(token_env)
            env["TORVELHOST_COMPONENT_PATH"] = host_dir
            mode = "session"
        elif os.path.exists(os.path.join(args.fault_component_dir, CLSID_FILE)):
            env["TORVELHOST_COMPONENT_PATH"] = args.fault_component_dir
            mode = "session"
        else:
            env["TORVELHOST_COMPONENT_PATH"] = os.path.join(work, "no-components")
            mode = "basic"
        print(f"{args.browser}, {args.level}: page mode {mode}"
              + ("" if mode == "session" else " (no component built)"))

        starts = register_counted_host(args.source_dir, work, args.host, env)

        document = os.urandom(DOCUMENT_SIZE)
        here = os.path.dirname(os.path.abspath(__file__))
        key = os.path.join(args.source_dir, "tests", "keys", "challenge-dev-key.pem")
        board = Board()
        allowed = Service(here, document, key, board=board)
        servers = [allowed]
        query = f"mode={mode}&pin={PIN}&name=session"
        pages = {"session": f"{allowed.origin()}/page.html?{query}"}
        granted = [allowed.origin()]
        if args.level == "relay":
            other_host = Service(here, document, key, address="127.0.0.2", board=board)
            ipv6 = Service(here, document, key, address="::1", board=board)
            servers += [other_host, ipv6]
            granted.append(allowed.origin("localhost"))
            # Allowed while its page is open.
            granted_later = [ipv6.origin()]
            frame = urllib.parse.quote(f"{allowed.origin()}/page.html?mode=silent&name=frame")
            pages.update({
                "ipv6": f"{ipv6.origin()}/page.html?mode=basic&name=ipv6",
                "subdomain": f"{allowed.origin('sub.localhost')}/page.html?mode=silent&name=subdomain",
                "other-host":
                    f"{other_host.origin()}/page.html?mode=silent&name=other-host&frame={frame}",
            })
            if args.browser == "chromium":
                other_port = Service(here, document, key, board=board)
                servers.append(other_port)
                pages["other-port"] = f"{other_port.origin()}/page.html?mode=silent&name=other-port"
        for server in servers:
            threading.Thread(target=server.serve_forever, daemon=True).start()
        names = [*pages, *(["frame"] if "other-host" in pages else [])]
        if args.level != "relay":
            granted_later = []
        urls = {"granted": granted, "granted_later": granted_later, "pages": list(pages.values())}

        runner = run_chromium if args.browser == "chromium" else run_firefox
        log_path = os.path.join(work, "browser.log")
        with open(log_path, "wb") as log:
            browser = runner(args, work, env, urls, log)
            try:
                running = next(browser)
                if granted_later:
                    late = grant_while_open(running, board, "ipv6", granted_later, args.timeout)
                results = wait_for_results(board, names, args.timeout)
                if isinstance(running, Chromium):
                    listed = running.listed()
                    if args.level == "relay":
                        panel = running.toolbar_panel(pages["ipv6"])
            finally:
                browser.close()
        for server in servers:
            server.shutdown()

        f = Failures()
        missing = [n for n in names if n not in results]
        f.check(not missing, f"every page reported back (missing: {missing})")
        session = results.get("session")
        if session:
            print(f"first reply after the browser started: {session.get('firstReplyMs')} ms")
            f.check(session.get("loaded") == "navigate" and session.get("readyMs") is not None,
                    "the page the browser opened at its start is served with no reload "
                    f"(ready after {session.get('readyMs')} ms, loaded by {session.get('loaded')})")
            if mode == "session":
                check_session(f, session, document, args.level, token_cert)
            else:
                check_without_component(f, session)
        if args.level == "relay":
            ipv6_reply = replies_by_step(results.get("ipv6", {})).get("nativeVersion")
            f.check(ipv6_reply == {"replNativeVersion": {"generation": 7, "version": HOST_VERSION}},
                    f"a page on [::1] is served ({ipv6_reply})")
            f.check(late.get("granted") is True and not late.get("served_before"),
                    f"[::1] was allowed while its page was open and silent ({late})")
            f.check(results.get("ipv6", {}).get("loaded") == "navigate",
                    "the page open before its site was allowed is served with no reload")
            check_silent(f, results, "other-host", "a page of a host that was not allowed")
            if "other-port" in pages:
                check_silent(f, results, "other-port", "a page of an allowed host on another port")
            check_silent(f, results, "subdomain", "a page of a subdomain of an allowed origin")
            check_silent(f, results, "frame", "an allowed origin inside an iframe")
        if args.browser == "chromium":
            f.check(listed == sorted(granted + granted_later),
                    f"the options page lists the granted sites ({listed})")
        if args.browser == "chromium" and args.level == "relay":
            before, after = panel
            site = ipv6.origin()
            f.check(before == {"site": site, "state": "This site may use your signing card.",
                               "offers": ["revoke"]},
                    f"the toolbar panel over an allowed page says so and offers to take it back "
                    f"({before})")
            f.check(after == {"site": site, "state": "This site cannot use your signing card.",
                              "offers": ["allow"]},
                    f"taken back, it offers \"Allow this site to use your signing card\" ({after})")
        served = 2 if args.level == "relay" else 1
        f.check(count_lines(starts) == served,
                f"a host was started for each served page only ({count_lines(starts)} started)")
        if f.items:
            with open(log_path, "rb") as log:
                tail = log.read()[-6000:].decode(errors="replace")
            print("--- browser output (end) ---\n" + tail)
            print(json.dumps({m: r for m, r in results.items()}, indent=1)[:6000])
            print(f"{len(f.items)} check(s) failed")
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
