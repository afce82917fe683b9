#!/usr/bin/env python3
"""A PDF signed from a web page through a real browser, the add-on, the host and its dialog.

The page appends a small PDF in pieces and sends reqInteractiveSign. The host's dialog opens on
an X server in memory (the browser runs headless and passes DISPLAY on to the host), where the
test acts as the user with X key events: the PIN typed, Enter to sign, Enter for OK. The page
reads the buffer back, and pdfsig checks the signed PDF it holds.

Exit status 0 passed, 1 failed, 77 skipped.
"""

import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from session_test import (BROWSERS, CLSID_FILE, PIN, Board, Failures, Service,
                          browser_environment, count_lines, enter_network_namespace, make_token,
                          register_counted_host, replies_by_step, run_chromium, run_firefox, skip,
                          softhsm_module, wait_for_results)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dialog_user import XDOTOOL, XVFB, User, XServer  # noqa: E402

PDFSIG = "/usr/bin/pdfsig"
SIGNING_CONTROL_FILE = "cbbabf89-d183-11d2-819c-00001c011f1d.so"


def small_pdf():
    """A one-page PDF with a classic cross-reference table."""
    content = b"BT /F1 18 Tf 72 720 Td (Order 42: one signing control) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    pdf = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    table = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, table)
    return pdf


def check_signed_pdf(f, work, original, signed):
    f.check(len(signed) > len(original) and signed.startswith(original),
            f"the {len(signed)} bytes read back begin with the {len(original)} bytes of the PDF")
    path = os.path.join(work, "signed.pdf")
    with open(path, "wb") as out:
        out.write(signed)
    report = subprocess.run([PDFSIG, path], capture_output=True, text=True).stdout
    sections = report.split("Signature #")[1:]
    f.check(len(sections) == 1, f"pdfsig finds one signature ({len(sections)})")
    f.check(all("Signature Validation: Signature is Valid." in s for s in sections),
            "pdfsig reports every signature valid")
    f.check(bool(sections) and "Total document signed" in sections[-1],
            "the last signature covers the whole document")
    f.check("Browser Session Signer" in report, "the signer is the token's certificate")
    return report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", choices=sorted(BROWSERS), required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--xpi", required=True)
    parser.add_argument("--chromium-addon", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--timeout", type=float, default=90)
    args = parser.parse_args()

    if not os.access(BROWSERS[args.browser], os.X_OK):
        skip(f"{BROWSERS[args.browser]} is not installed")
    host_dir = os.path.dirname(os.path.abspath(args.host))
    for module in (CLSID_FILE, SIGNING_CONTROL_FILE):
        if not os.path.exists(os.path.join(host_dir, module)):
            skip(f"{module} is not built")
    if not (shutil.which("softhsm2-util") and shutil.which("pkcs11-tool") and softhsm_module()):
        skip("SoftHSM2 or pkcs11-tool is not installed")
    for tool in (XVFB, XDOTOOL, PDFSIG):
        if not os.access(tool, os.X_OK):
            skip(f"{tool} is not installed")
    # The X server starts inside the namespace: its abstract socket belongs to the namespace.
    enter_network_namespace()

    with tempfile.TemporaryDirectory(prefix="torvel-browser-pdf-") as work:
        env = browser_environment(work)
        token_env, _ = make_token(work)
        env.update(token_env, TORVELHOST_COMPONENT_PATH=host_dir, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        starts = register_counted_host(args.source_dir, work, args.host, env)

        document = small_pdf()
        here = os.path.dirname(os.path.abspath(__file__))
        key = os.path.join(args.source_dir, "tests", "keys", "challenge-dev-key.pem")
        board = Board()
        server = Service(here, document, key, board=board)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        urls = {"granted": [server.origin()],
                "pages": [f"{server.origin()}/page.html?mode=pdf&name=pdf"]}

        log_path = os.path.join(work, "browser.log")
        with open(log_path, "wb") as log:
            x_server = XServer(log)
            if not x_server.display:
                x_server.close()
                skip("Xvfb cannot start here")
            # The browser runs headless; the host it starts shows its dialog on this display.
            env["DISPLAY"] = x_server.display
            user = User(x_server.display, PIN, args.timeout)
            runner = run_chromium if args.browser == "chromium" else run_firefox
            browser = runner(args, work, env, urls, log)
            try:
                next(browser)
                results = wait_for_results(board, ["pdf"], args.timeout)
            finally:
                browser.close()
                user.close()
                x_server.close()
        server.shutdown()

        f = Failures()
        result = results.get("pdf", {})
        r = replies_by_step(result)
        f.check("error" not in result and "signed" in result,
                f"the page ran to the end ({result.get('error', '') if result else 'no result'})")
        pieces = result.get("pieces", 0)
        f.check(pieces > 1 and result.get("appendedPieces") == pieces,
                f"all {pieces} pieces of the {len(document)}-byte PDF appended")
        f.check(r.get("interactiveSign") == {"replInteractiveSign": {"generation": 23}},
                f"reqInteractiveSign succeeded ({r.get('interactiveSign')}; user: {user.notes})")
        signed = base64.b64decode(result.get("signed", ""))
        f.check(r.get("bufferSize") == {"replBufferSize": {"generation": 24, "size": len(signed)}},
                "reqBufferSize reports the size of what was read back")
        report = check_signed_pdf(f, work, document, signed)
        f.check(count_lines(starts) == 1, f"one host was started ({count_lines(starts)})")
        if f.items:
            with open(log_path, "rb") as log:
                tail = log.read()[-6000:].decode(errors="replace")
            print("--- browser output (end) ---\n" + tail)
            print("--- pdfsig ---\n" + report)
            print(json.dumps(result, indent=1)[:6000])
            print(f"{len(f.items)} check(s) failed")
            return 1
        print(f"the user: {', '.join(user.notes)}")
        print(report)
        return 0


if __name__ == "__main__":
    sys.exit(main())
