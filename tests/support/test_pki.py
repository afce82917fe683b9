#!/usr/bin/env python3
"""A test PKI and the loopback services a long-term signature needs, made with `openssl` alone.

The certificates name the loopback server's URLs, so the server binds its port first and the PKI
is made for it. In the folder given:

  root.pem/.key      the anchor (anchors.pem holds it for the trust setting)
  inter.pem/.key     an intermediate CA under the root; it names a CRL and no OCSP responder
  signer.pem/.key    an end entity under the intermediate, with an OCSP responder and its
                     issuer's location (PKCS#8 key, for softhsm2-util --import)
  revoked.pem/.key   the same, revoked; unknown.pem/.key the same, unknown to the responder
  tsa.pem/.key       the time-stamping authority, under the root, critical timeStamping usage
  tsa-noeku.pem/.key the same without that usage
  tsa-inter.pem/.key a time-stamping authority under the intermediate, which its tokens leave
                     out (its certificate names where to fetch it)
  ocsp.pem/.key      the intermediate's delegated OCSP responder
  root.crl, inter.crl  DER CRLs (the intermediate's lists the revoked signer)
  inter-stale.crl    the intermediate's CRL, a day past its next update

Paths of the HTTP server (`urls` below): POST /tsa (a time-stamp reply from `openssl ts
-reply`), /tsa/slow (the same after `slow_seconds`), /tsa/wrong-imprint (the reply for another
hash), /tsa/no-eku (signed with tsa-noeku), /tsa/intermediate (by tsa-inter), /tsa/big (an
endless-looking reply of `big_bytes`), /tsa/redirect (302 to the same service under another
host name), POST /ocsp (`openssl ocsp`), GET /ca/<name>.der and /crl/<name>.crl; GET /log
lists the requests seen (method, path, headers).
`down` is a URL on a port nobody listens on; `https` a TLS server with a certificate of the test
root, which the system does not trust.

From a test: `with TestPki(folder) as pki: pki.urls["tsa"]`. From another language:
`python3 test_pki.py serve --dir D` prints one line of JSON (urls, files) and serves until it
is terminated or its standard input closes when given `--stdin-lifetime`. `seeds --out D`
writes the long-term fuzzer's seed replies.
"""

import argparse
import datetime
import hashlib
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

SHA256_OID_DER = bytes.fromhex("608648016503040201")
TSTINFO_OID = "1.2.840.113549.1.9.16.1.4"


def openssl(*args, cwd=None, stdin=None):
    return subprocess.run(["openssl", *args], cwd=cwd, input=stdin, check=True,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def der_length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def der_sequence(*parts):
    body = b"".join(parts)
    return b"\x30" + der_length(len(body)) + body


def granted_reply(token_der):
    """A TimeStampResp with status granted around a token."""
    return der_sequence(der_sequence(b"\x02\x01\x00"), token_der)


class Pki:
    """The certificates, keys and CRLs, made in `folder` for a server at `base`."""

    def __init__(self, folder, base):
        self.dir = folder
        self.base = base
        self.serial = 0x1000
        self.index = []  # the intermediate's database lines, for `openssl ocsp` and `ca`

    def path(self, name):
        return os.path.join(self.dir, name)

    def key(self, name, rsa=False):
        algorithm = ["-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"] if rsa else [
            "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"]
        openssl("genpkey", *algorithm, "-out", self.path(name + ".key"))

    def issue(self, name, subject, issuer, extensions, rsa=False):
        """Makes name.key and name.pem under `issuer` (None: self-signed)."""
        self.key(name, rsa)
        self.serial += 1
        ext_file = self.path(name + ".ext")
        with open(ext_file, "w") as f:
            f.write("[req]\ndistinguished_name = dn\n[dn]\n[ext]\nsubjectKeyIdentifier = hash\n")
            if issuer:
                f.write("authorityKeyIdentifier = keyid\n")
            f.write("\n".join(extensions) + "\n")
        if issuer is None:
            openssl("req", "-new", "-x509", "-key", self.path(name + ".key"), "-subj", subject,
                    "-days", "3650", "-sha256", "-set_serial", str(self.serial),
                    "-config", ext_file, "-extensions", "ext", "-out", self.path(name + ".pem"))
        else:
            csr = openssl("req", "-new", "-key", self.path(name + ".key"), "-subj", subject,
                          "-config", ext_file)
            openssl("x509", "-req", "-CA", self.path(issuer + ".pem"),
                    "-CAkey", self.path(issuer + ".key"), "-set_serial", str(self.serial),
                    "-days", "1825", "-sha256", "-extfile", ext_file, "-extensions", "ext",
                    "-out", self.path(name + ".pem"), stdin=csr)
        openssl("x509", "-in", self.path(name + ".pem"), "-outform", "DER",
                "-out", self.path(name + ".der"))
        return self.serial

    def make(self):
        b = self.base
        ca = ["basicConstraints = critical, CA:true", "keyUsage = critical, keyCertSign, cRLSign"]
        os.environ.setdefault("OPENSSL_CONF", "/dev/null")
        by_root = [f"crlDistributionPoints = URI:{b}/crl/root.crl",
                   f"authorityInfoAccess = caIssuers;URI:{b}/ca/root.der"]
        by_inter = [f"authorityInfoAccess = OCSP;URI:{b}/ocsp,caIssuers;URI:{b}/ca/inter.der"]
        leaf = ["basicConstraints = critical, CA:false",
                "keyUsage = critical, digitalSignature, nonRepudiation"]
        self.issue("root", "/C=EE/O=Torvel Test/CN=Torvel Test Root", None, ca)
        self.issue("inter", "/C=EE/O=Torvel Test/CN=Torvel Test Intermediate", "root",
                   ca + by_root)
        tsa = ["basicConstraints = critical, CA:false",
               "keyUsage = critical, digitalSignature, nonRepudiation"]
        self.issue("tsa", "/C=EE/O=Torvel Test/CN=Torvel Test Time-Stamping", "root",
                   tsa + ["extendedKeyUsage = critical, timeStamping"] + by_root)
        self.issue("tsa-noeku", "/C=EE/O=Torvel Test/CN=Torvel Test Not Time-Stamping", "root",
                   tsa + by_root)
        now = datetime.datetime.now(datetime.timezone.utc)
        expiry = (now + datetime.timedelta(days=1825)).strftime("%y%m%d%H%M%SZ")
        revoked_at = (now - datetime.timedelta(hours=1)).strftime("%y%m%d%H%M%SZ")
        for name, cn, status in (("signer", "Torvel Test Signer", "V"),
                                 ("revoked", "Torvel Test Revoked Signer", "R"),
                                 ("unknown", "Torvel Test Unknown Signer", None),
                                 ("ocsp", "Torvel Test OCSP Responder", "V"),
                                 ("tsa-inter", "Torvel Test Time-Stamping Under Intermediate",
                                  "V")):
            extensions = leaf + by_inter
            if name == "tsa-inter":
                extensions = tsa + ["extendedKeyUsage = critical, timeStamping"] + by_inter
            if name == "ocsp":
                extensions = ["basicConstraints = critical, CA:false",
                              "keyUsage = critical, digitalSignature",
                              "extendedKeyUsage = critical, OCSPSigning", "noCheck = ignored"]
            subject = f"/C=EE/O=Torvel Test/CN={cn}"
            serial = self.issue(name, subject, "inter", extensions, rsa=name != "ocsp")
            if status:
                serial_hex = "%04X" % serial
                when = revoked_at if status == "R" else ""
                self.index.append(f"{status}\t{expiry}\t{when}\t{serial_hex}\tunknown\t{subject}")
        with open(self.path("inter-index.txt"), "w") as f:
            f.write("\n".join(self.index) + "\n")
        open(self.path("root-index.txt"), "w").close()
        for ca_name in ("root", "inter"):
            self.make_crl(ca_name)
        # One whose next update has passed.
        self.make_crl("inter", "inter-stale", (now - datetime.timedelta(days=2)).strftime(
            "%Y%m%d%H%M%SZ"), (now - datetime.timedelta(days=1)).strftime("%Y%m%d%H%M%SZ"))
        with open(self.path("anchors.pem"), "w") as out, open(self.path("root.pem")) as root:
            out.write(root.read())
        with open(self.path("tsa.cnf"), "w") as f:
            f.write(f"""[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {self.path("tsa-serial")}
crypto_device = builtin
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
""")
        with open(self.path("tsa-serial"), "w") as f:
            f.write("01\n")

    def make_crl(self, ca_name, out_name=None, last_update=None, next_update=None):
        out_name = out_name or ca_name
        conf = self.path(ca_name + "-ca.cnf")
        with open(self.path(ca_name + "-crlnumber"), "w") as f:
            f.write("01\n")
        with open(conf, "w") as f:
            f.write(f"""[ca]
default_ca = ca
[ca]
database = {self.path(ca_name + "-index.txt")}
crlnumber = {self.path(ca_name + "-crlnumber")}
default_md = sha256
default_crl_days = 7
""")
        dates = ["-crl_lastupdate", last_update, "-crl_nextupdate", next_update] if (
            last_update) else []
        openssl("ca", "-batch", "-gencrl", "-config", conf, "-cert", self.path(ca_name + ".pem"),
                "-keyfile", self.path(ca_name + ".key"), *dates,
                "-out", self.path(out_name + ".crl.pem"))
        openssl("crl", "-in", self.path(out_name + ".crl.pem"), "-outform", "DER",
                "-out", self.path(out_name + ".crl"))

    def time_stamp(self, query, signer="tsa"):
        with tempfile.TemporaryDirectory() as work:
            query_file = os.path.join(work, "q.tsq")
            reply_file = os.path.join(work, "r.tsr")
            with open(query_file, "wb") as f:
                f.write(query)
            stamper = "tsa" if signer == "tsa-noeku" else signer
            openssl("ts", "-reply", "-config", self.path("tsa.cnf"), "-queryfile", query_file,
                    "-signer", self.path(stamper + ".pem"), "-inkey", self.path(stamper + ".key"),
                    "-out", reply_file)
            if signer == stamper:
                with open(reply_file, "rb") as f:
                    return f.read()
            # `openssl ts` signs only with a time-stamping certificate: the same TSTInfo is
            # signed again with the other certificate, with its signing-certificate attribute.
            token_file = os.path.join(work, "t.der")
            info_file = os.path.join(work, "info.der")
            openssl("ts", "-reply", "-in", reply_file, "-token_out", "-out", token_file)
            openssl("cms", "-verify", "-noverify", "-inform", "DER", "-in", token_file,
                    "-out", info_file)
            token = openssl("cms", "-sign", "-binary", "-nodetach", "-cades", "-nosmimecap",
                            "-econtent_type", TSTINFO_OID, "-md", "sha256",
                            "-signer", self.path(signer + ".pem"),
                            "-inkey", self.path(signer + ".key"),
                            "-in", info_file, "-outform", "DER")
            return granted_reply(token)

    def ocsp(self, request):
        with tempfile.TemporaryDirectory() as work:
            request_file = os.path.join(work, "req.der")
            response_file = os.path.join(work, "resp.der")
            with open(request_file, "wb") as f:
                f.write(request)
            openssl("ocsp", "-index", self.path("inter-index.txt"), "-CA", self.path("inter.pem"),
                    "-rsigner", self.path("ocsp.pem"), "-rkey", self.path("ocsp.key"),
                    "-reqin", request_file, "-respout", response_file, "-ndays", "1")
            with open(response_file, "rb") as f:
                return f.read()


def wrong_imprint(query):
    """The query with the last byte of its SHA-256 imprint changed, its nonce kept."""
    at = query.index(SHA256_OID_DER)
    digest = query.index(b"\x04\x20", at) + 2 + 31
    return query[:digest] + bytes([query[digest] ^ 0xFF]) + query[digest + 1:]


class TestPki:
    """The PKI and its loopback server; a context manager."""

    slow_seconds = 10
    big_bytes = 3 * 1024 * 1024

    def __init__(self, folder):
        self.folder = folder
        self.log = []
        self.lock = threading.Lock()
        pki_self = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def record(self, body):
                with pki_self.lock:
                    pki_self.log.append({"method": self.command, "path": self.path,
                                         "headers": dict(self.headers.items()),
                                         "body_bytes": len(body)})

            def send(self, body, content_type, status=200):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                self.record(b"")
                if self.path == "/log":
                    with pki_self.lock:
                        body = json.dumps(pki_self.log).encode()
                    return self.send(body, "application/json")
                for prefix, suffix, kind in (("/ca/", ".der", "application/pkix-cert"),
                                             ("/crl/", ".crl", "application/pkix-crl")):
                    name = self.path[len(prefix):]
                    if self.path.startswith(prefix) and name in ("root" + suffix,
                                                                  "inter" + suffix):
                        with open(pki_self.pki.path(name), "rb") as f:
                            return self.send(f.read(), kind)
                self.send(b"", "text/plain", 404)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self.record(body)
                pki = pki_self.pki
                try:
                    if self.path == "/ocsp":
                        return self.send(pki.ocsp(body), "application/ocsp-response")
                    if self.path == "/tsa/redirect":
                        self.send_response(302)
                        self.send_header("Location",
                                         pki_self.base.replace("127.0.0.1", "localhost") + "/tsa")
                        self.send_header("Content-Length", "0")
                        return self.end_headers()
                    if self.path == "/tsa/big":
                        # No length: the reply ends when the connection does.
                        self.send_response(200)
                        self.send_header("Content-Type", "application/timestamp-reply")
                        self.end_headers()
                        chunk = b"\x30" * 65536
                        for _ in range(pki_self.big_bytes // len(chunk)):
                            self.wfile.write(chunk)
                        self.close_connection = True
                        return
                    if self.path == "/tsa/slow":
                        time.sleep(pki_self.slow_seconds)
                    if self.path == "/tsa/wrong-imprint":
                        body = wrong_imprint(body)
                    signer = {"/tsa/no-eku": "tsa-noeku",
                              "/tsa/intermediate": "tsa-inter"}.get(self.path, "tsa")
                    if self.path in ("/tsa", "/tsa/slow", "/tsa/wrong-imprint", "/tsa/no-eku",
                                     "/tsa/intermediate"):
                        return self.send(pki.time_stamp(body, signer),
                                         "application/timestamp-reply")
                except (subprocess.CalledProcessError, ValueError, BrokenPipeError,
                        ConnectionResetError):
                    return self.send(b"", "text/plain", 500)
                self.send(b"", "text/plain", 404)

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                # A client that gives up on the slow or oversized answers hangs up mid-reply,
                # which is what those tests ask for, not an error of the server.
                if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
                    super().handle_error(request, client_address)

        self.server = Server(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d" % self.server.server_address[1]
        self.tls_server = Server(("127.0.0.1", 0), Handler)
        self.pki = Pki(folder, self.base)
        self.pki.make()
        self.pki.issue("https", "/CN=127.0.0.1", "root",
                       ["subjectAltName = IP:127.0.0.1,DNS:localhost"])
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.pki.path("https.pem"), self.pki.path("https.key"))
        self.tls_server.socket = context.wrap_socket(self.tls_server.socket, server_side=True)
        tls_base = "https://127.0.0.1:%d" % self.tls_server.server_address[1]
        self.urls = {
            "base": self.base,
            "tsa": self.base + "/tsa",
            "tsa_slow": self.base + "/tsa/slow",
            "tsa_wrong_imprint": self.base + "/tsa/wrong-imprint",
            "tsa_no_eku": self.base + "/tsa/no-eku",
            "tsa_intermediate": self.base + "/tsa/intermediate",
            "tsa_big": self.base + "/tsa/big",
            "tsa_redirect": self.base + "/tsa/redirect",
            "ocsp": self.base + "/ocsp",
            "log": self.base + "/log",
            "down": "http://127.0.0.1:%d/tsa" % free_port(),
            "https": tls_base + "/tsa",
        }
        names = ("root", "inter", "signer", "revoked", "unknown", "tsa", "tsa-noeku", "ocsp",
                 "https", "tsa-inter")
        self.files = {name: {"pem": self.pki.path(name + ".pem"),
                             "der": self.pki.path(name + ".der"),
                             "key": self.pki.path(name + ".key")} for name in names}
        self.files["anchors"] = self.pki.path("anchors.pem")
        self.files["root_crl"] = self.pki.path("root.crl")
        self.files["inter_crl"] = self.pki.path("inter.crl")
        self.files["inter_stale_crl"] = self.pki.path("inter-stale.crl")
        self.threads = [threading.Thread(target=s.serve_forever, daemon=True)
                        for s in (self.server, self.tls_server)]
        for thread in self.threads:
            thread.start()

    def describe(self):
        return {"urls": self.urls, "files": self.files, "slow_seconds": self.slow_seconds,
                "big_bytes": self.big_bytes}

    def close(self):
        for s in (self.server, self.tls_server):
            s.shutdown()
            s.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def field(data):
    return len(data).to_bytes(2, "big") + data


def write_seeds(pki, out):
    """Seeds for the long-term fuzzer: a time-stamp reply, an OCSP response and a CRL with
    what each is checked against (see fuzz/longterm/longterm_fuzzer.cpp for the layout)."""
    os.makedirs(out, exist_ok=True)
    files = pki.files

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    value = b"signature value"
    with tempfile.TemporaryDirectory() as work:
        query_file = os.path.join(work, "q.tsq")
        openssl("ts", "-query", "-digest", hashlib.sha256(value).hexdigest(), "-sha256", "-cert",
                "-out", query_file)
        query = read(query_file)
    imprint_end = query.index(b"\x04\x20", query.index(SHA256_OID_DER)) + 2 + 32
    nonce_length = query[imprint_end + 1]
    nonce = query[imprint_end + 2:imprint_end + 2 + nonce_length]
    request = openssl("ocsp", "-issuer", files["inter"]["pem"], "-cert", files["signer"]["pem"],
                      "-no_nonce", "-reqout", "/dev/stdout")
    seeds = {
        "time_stamp_reply": bytes([0]) + field(value) + field(nonce) + pki.pki.time_stamp(query),
        "ocsp_response": bytes([1]) + field(read(files["signer"]["der"])) +
        field(read(files["inter"]["der"])) + pki.pki.ocsp(request),
        "crl": bytes([2]) + field(read(files["revoked"]["der"])) +
        field(read(files["inter"]["der"])) + read(files["inter_crl"]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    serve = commands.add_parser("serve", help="make the PKI in DIR and serve it")
    serve.add_argument("--dir", required=True)
    serve.add_argument("--stdin-lifetime", action="store_true",
                       help="stop when standard input reaches its end")
    seeds = commands.add_parser("seeds", help="write the long-term fuzzer's seeds to OUT")
    seeds.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.command == "seeds":
        with tempfile.TemporaryDirectory() as folder, TestPki(folder) as pki:
            write_seeds(pki, args.out)
        return
    os.makedirs(args.dir, exist_ok=True)
    with TestPki(args.dir) as pki:
        print(json.dumps(pki.describe()), flush=True)
        if args.stdin_lifetime:
            sys.stdin.read()
        else:
            threading.Event().wait()


if __name__ == "__main__":
    main()
