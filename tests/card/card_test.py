#!/usr/bin/env python3
"""The host with a smart card through the real card stack: pcscd, vsmartcard's vpcd reader
driver, a CAC card emulated by libcacard (tests/support/card_bridge) and OpenSC's module.

Every daemon is the test's own: pcscd listens on a socket in a temporary folder (handed over
as systemd would, so it never touches the system's), vpcd on free loopback ports, and each is
stopped by its PID. Stopping the bridge pulls the card out; starting it again puts it back.

  settings: the module named in the settings: a whole session (challenge, login, certificate,
            signature checked with OpenSSL), the card pulled and put back between login and
            signature, pulled for good, and put back.
  p11kit:   p11-kit's proxy with a SoftHSM2 token beside the card: the token the settings name
            is the one used, and the errors name it.
  dialog:   reqInteractiveSign signed with the card in the host's dialog on Xvfb, the PIN typed
            as a person would; the CMS checked with OpenSSL.

Exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import base64
import hashlib
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialog_user import XDOTOOL, XVFB, User, XServer  # noqa: E402

SKIP = 77
PIN = "123456"
CARD_LABEL = "Torvel Card Signer"
NICKNAME = "signing"
OPENSC_MODULE = "/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so"
VPCD_DRIVER = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so"
PCSCD = "/usr/sbin/pcscd"
ORIGIN = "chrome-extension://test/"
PULLED = f"No token found: insert your card ({CARD_LABEL})"
# The card answers a command in 0.1-0.2 s; OpenSC reads a newly inserted card for seconds.
CARD_TIMEOUT = 60


def skip(reason):
    print(f"SKIP: {reason}")
    sys.exit(SKIP)


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            self.count += 1
        return condition


def run(arguments, **options):
    return subprocess.run(arguments, check=True, capture_output=True, **options)


def free_port_pair():
    """A loopback port that is free together with the next one (vpcd opens two readers)."""
    for _ in range(100):
        with socket.socket() as first:
            first.bind(("127.0.0.1", 0))
            port = first.getsockname()[1]
            try:
                with socket.socket() as second:
                    second.bind(("127.0.0.1", port + 1))
            except OSError:
                continue
            return port
    raise RuntimeError("no two free ports side by side")


def stop(process):
    if process and process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class CardStack:
    """pcscd with one virtual reader, and the card that the bridge puts into it."""

    def __init__(self, work, bridge):
        self.work = work
        self.bridge_program = bridge
        self.bridge = None
        self.pcscd = None
        self.socket_path = os.path.join(work, "pcscd.comm")
        self.env = dict(os.environ, PCSCLITE_CSOCK_NAME=self.socket_path)
        self.make_card()
        self.start_pcscd()

    def make_card(self):
        """The card's NSS database: an RSA 2048 key and its certificate; password = PIN."""
        self.db = os.path.join(self.work, "card")
        os.mkdir(self.db)
        password = os.path.join(self.work, "pin")
        noise = os.path.join(self.work, "noise")
        with open(password, "w") as f:
            f.write(PIN + "\n")
        with open(noise, "wb") as f:
            f.write(os.urandom(64))
        run(["certutil", "-N", "-d", "sql:" + self.db, "-f", password])
        run(["certutil", "-S", "-d", "sql:" + self.db, "-f", password, "-z", noise,
             "-n", NICKNAME, "-s", f"CN={CARD_LABEL},O=Torvel Tests", "-x", "-t", "CT,C,C",
             "-k", "rsa", "-g", "2048", "-Z", "SHA256", "-v", "12",
             "--keyUsage", "digitalSignature,nonRepudiation"])
        self.certificate = run(["certutil", "-L", "-d", "sql:" + self.db, "-n", NICKNAME,
                                "-r"]).stdout
        self.certificate_pem = os.path.join(self.work, "card.pem")
        run(["openssl", "x509", "-inform", "DER", "-out", self.certificate_pem],
            input=self.certificate)

    def start_pcscd(self):
        self.port = free_port_pair()
        conf = os.path.join(self.work, "readers")
        os.mkdir(conf)
        with open(os.path.join(conf, "vpcd"), "w") as f:
            f.write(f'FRIENDLYNAME "Torvel Virtual Reader"\nDEVICENAME /dev/null:{self.port}\n'
                    f"LIBPATH {VPCD_DRIVER}\nCHANNELID {self.port}\n")
        # pcscd takes a listening socket as descriptor 3 from systemd; handing it one of our
        # own keeps it away from /run/pcscd. LISTEN_PID must be pcscd's own: the shell's, which
        # exec keeps.
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.socket_path)
        self.listener.listen(16)
        fd = self.listener.fileno()
        self.pcscd_log = open(os.path.join(self.work, "pcscd.log"), "w")
        self.pcscd = subprocess.Popen(
            ["/bin/sh", "-c", 'LISTEN_PID=$$ LISTEN_FDS=1 exec "$0" --foreground -c "$1"',
             PCSCD, conf],
            preexec_fn=lambda: os.dup2(fd, 3), pass_fds=(3,), stdin=subprocess.DEVNULL,
            stdout=self.pcscd_log, stderr=subprocess.STDOUT)

    def tokens(self):
        listing = subprocess.run(["pkcs11-tool", "--module", OPENSC_MODULE, "-L"], env=self.env,
                                 capture_output=True, text=True, timeout=CARD_TIMEOUT).stdout
        return listing

    def wait_for_card(self, present):
        deadline = time.monotonic() + CARD_TIMEOUT
        while time.monotonic() < deadline:
            if (CARD_LABEL in self.tokens()) == present:
                return
            time.sleep(0.5)
        raise RuntimeError(f"the card was not {'seen' if present else 'gone'} in time")

    def insert(self):
        self.bridge_log = open(os.path.join(self.work, "bridge.log"), "a")
        self.bridge = subprocess.Popen([self.bridge_program, self.db, str(self.port), NICKNAME],
                                       stdin=subprocess.DEVNULL, stdout=self.bridge_log,
                                       stderr=subprocess.STDOUT)
        self.wait_for_card(True)

    def pull(self):
        stop(self.bridge)
        self.bridge = None
        self.wait_for_card(False)

    def close(self):
        stop(self.bridge)
        stop(self.pcscd)
        self.listener.close()


class Host:
    """The host over native messaging, with the component and the card's environment."""

    def __init__(self, host, env, log):
        self.process = subprocess.Popen([host, ORIGIN], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=log)
        self.generation = 0

    def ask(self, name, **members):
        self.generation += 1
        request = json.dumps({name: dict(generation=self.generation, **members)}).encode()
        self.process.stdin.write(struct.pack("=I", len(request)) + request)
        self.process.stdin.flush()
        header = self.process.stdout.read(4)
        if len(header) != 4:
            raise RuntimeError(f"the host ended before answering {name}")
        return json.loads(self.process.stdout.read(struct.unpack("=I", header)[0]))

    def close(self):
        self.process.stdin.close()
        try:
            return self.process.wait(timeout=CARD_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()


def error_of(reply):
    return reply.get("err_msg", "")


class Session:
    def __init__(self, args, stack, work, f, settings, extra_env=None):
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "torvelhost"), exist_ok=True)
        with open(os.path.join(config, "torvelhost", "digest.json"), "w") as out:
            json.dump(settings, out)
        env = dict(stack.env, XDG_CONFIG_HOME=config,
                   TORVELHOST_COMPONENT_PATH=args.component_dir, **(extra_env or {}))
        env.pop("WAYLAND_DISPLAY", None)
        self.f = f
        self.work = work
        self.stack = stack
        self.dev_key = os.path.join(args.source_dir, "tests", "keys", "challenge-dev-key.pem")
        self.log = open(os.path.join(work, "host.stderr"), "a")
        self.env = env
        self.host = Host(args.host, env, self.log)

    def challenge(self):
        reply = self.host.ask("reqGetChallenge")
        challenge = base64.b64decode(reply["replGetChallenge"]["challenge"])
        answer = run(["openssl", "pkeyutl", "-sign", "-inkey", self.dev_key,
                      "-pkeyopt", "digest:sha256"], input=challenge).stdout
        reply = self.host.ask("reqVerifyChallenge",
                              encryptedChallenge=base64.b64encode(answer).decode())
        return self.f.check("err_code" not in reply, f"the challenge is accepted: {reply}")

    def login(self, expected=""):
        reply = self.host.ask("reqLogin", pin=PIN)
        return self.f.check(error_of(reply) == expected,
                            f"reqLogin answers {expected or 'success'}: {reply}")

    def certificate(self):
        reply = self.host.ask("reqGetCert")
        data = base64.b64decode(reply.get("replGetCert", {}).get("data", ""))
        return self.f.check(data == self.stack.certificate,
                            f"reqGetCert gives the card's certificate: {error_of(reply)}")

    def sign(self, what, expected=""):
        digest = hashlib.sha256(what.encode()).digest()
        reply = self.host.ask("reqSign", digest=base64.b64encode(digest).decode())
        if expected:
            return self.f.check(error_of(reply) == expected,
                                f"reqSign answers \"{expected}\": {reply}")
        signature = base64.b64decode(reply.get("replSign", {}).get("signature", ""))
        paths = [os.path.join(self.work, name) for name in ("digest", "signature")]
        for path, data in zip(paths, (digest, signature)):
            with open(path, "wb") as out:
                out.write(data)
        checked = subprocess.run(
            ["openssl", "pkeyutl", "-verify", "-certin", "-inkey", self.stack.certificate_pem,
             "-pkeyopt", "digest:sha256", "-in", paths[0], "-sigfile", paths[1]],
            capture_output=True, text=True)
        return self.f.check(checked.returncode == 0,
                            f"the signature of {what!r} verifies with OpenSSL: {error_of(reply)}")

    def close(self):
        self.f.check(self.host.close() == 0, "the host ends cleanly")


def settings_case(args, stack, work, f):
    session = Session(args, stack, work, f, {"module": OPENSC_MODULE, "token": CARD_LABEL})
    if not session.challenge():
        return
    session.login()
    session.certificate()
    session.sign("first document")

    # Pulled and put back (or another card) between login and signature: a new session, which
    # needs a login; never "insert your card" with a card in the reader.
    stack.pull()
    stack.insert()
    session.sign("after put back", expected="Not logged in")
    session.login()
    session.sign("after a new login")

    stack.pull()
    session.sign("without a card", expected=PULLED)
    session.login(expected=PULLED)
    stack.insert()
    session.login()
    session.sign("card back")
    session.close()


def p11kit_case(args, stack, work, f):
    softhsm_module = next((path for path in ("/usr/lib/softhsm/libsofthsm2.so",
                                             "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so")
                           if os.path.exists(path)), None)
    if not os.path.exists("/usr/share/p11-kit/modules/opensc-pkcs11.module") or not softhsm_module:
        print("p11-kit does not offer both OpenSC and SoftHSM2 here: case left out")
        return
    tokens = os.path.join(work, "softhsm")
    run(["bash", os.path.join(args.source_dir, "tests", "digest", "make_test_tokens.sh"), tokens,
         softhsm_module])
    session = Session(args, stack, work, f, {"token": CARD_LABEL},
                      {"SOFTHSM2_CONF": os.path.join(tokens, "softhsm2.conf")})
    if not session.challenge():
        return
    session.login()
    session.certificate()
    session.sign("through the proxy")
    stack.pull()
    session.sign("without a card", expected=PULLED)
    session.login(expected=PULLED)
    stack.insert()
    session.sign("card back", expected="Not logged in")
    session.login()
    session.sign("card back through the proxy")
    session.close()


def dialog_case(args, stack, work, f):
    if not (os.access(XVFB, os.X_OK) and os.access(XDOTOOL, os.X_OK)):
        print("Xvfb or xdotool is missing: case left out")
        return
    server = XServer(open(os.path.join(work, "xvfb.log"), "w"))
    if not server.display:
        print("Xvfb cannot start here: case left out")
        return
    try:
        session = Session(args, stack, work, f, {"module": OPENSC_MODULE, "token": CARD_LABEL},
                          {"DISPLAY": server.display, "QT_QPA_PLATFORM": "xcb"})
        document = b"Signed in the dialog with a smart card.\n"
        session.host.ask("reqAppendBuffer", data=base64.b64encode(document).decode())
        user = User(server.display, PIN, CARD_TIMEOUT * 2)
        try:
            reply = session.host.ask("reqInteractiveSign")
        finally:
            user.close()
        f.check("replInteractiveSign" in reply, f"the dialog signs: {reply}")
        size = session.host.ask("reqBufferSize")["replBufferSize"]["size"]
        cms = base64.b64decode(session.host.ask("reqReadBuffer", offset=0, size=size)
                               ["replReadBuffer"]["data"])
        path = os.path.join(work, "signed.p7m")
        with open(path, "wb") as out:
            out.write(cms)
        signer = os.path.join(work, "signer.pem")
        checked = subprocess.run(["openssl", "cms", "-verify", "-inform", "DER", "-in", path,
                                  "-binary", "-noverify", "-signer", signer],
                                 capture_output=True)
        f.check(checked.returncode == 0 and checked.stdout == document,
                f"OpenSSL verifies the CMS and its content: {checked.stderr.decode()[-300:]}")
        if os.path.exists(signer):
            signed_by = run(["openssl", "x509", "-outform", "DER", "-in", signer]).stdout
            f.check(signed_by == stack.certificate, "the card's certificate signed")
        session.close()
    finally:
        server.close()


CASES = {"settings": settings_case, "p11kit": p11kit_case, "dialog": dialog_case}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", choices=sorted(CASES), required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--component-dir", required=True)
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--source-dir", required=True)
    args = parser.parse_args()
    for needed in (PCSCD, VPCD_DRIVER, OPENSC_MODULE, args.bridge):
        if not os.path.exists(needed):
            skip(f"{needed} is missing")
    for tool in ("certutil", "pkcs11-tool", "openssl"):
        if not shutil.which(tool):
            skip(f"{tool} is missing")

    f = Failures()
    work = tempfile.mkdtemp(prefix="torvel-card-")
    stack = None
    try:
        stack = CardStack(work, args.bridge)
        stack.insert()
        CASES[args.case](args, stack, work, f)
    except Exception as error:  # noqa: BLE001 - any failure of the stack fails the test
        f.check(False, f"{type(error).__name__}: {error}")
    finally:
        if stack:
            stack.close()
        if f.count:
            for name in ("pcscd.log", "bridge.log", "host.stderr"):
                path = os.path.join(work, name)
                if os.path.exists(path):
                    print(f"--- {name}\n" + open(path, errors="replace").read()[-3000:])
        shutil.rmtree(work, ignore_errors=True)
    return 1 if f.count else 0


if __name__ == "__main__":
    sys.exit(main())
