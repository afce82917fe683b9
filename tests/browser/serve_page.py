#!/usr/bin/env python3
"""Serves the browser session page and the challenge service on loopback for a person to try.

  python3 tests/browser/serve_page.py [--port 8765]

Allow the printed origin in the add-on's options, open the page, type the token's PIN and run the
session. The challenge is answered with the development key, so this works with a host built with
the development certificate only. Each session's result is printed here.
"""

import argparse
import json
import os
import threading

from session_test import DOCUMENT_SIZE, Service

parser = argparse.ArgumentParser()
parser.add_argument("--port", type=int, default=8765)
args = parser.parse_args()

here = os.path.dirname(os.path.abspath(__file__))
key = os.path.join(here, "..", "keys", "challenge-dev-key.pem")
service = Service(here, os.urandom(DOCUMENT_SIZE), key, port=args.port)
print(f"Allow http://127.0.0.1:{service.port} in the add-on's options, then open")
print(f"  http://127.0.0.1:{service.port}/page.html")
print("Ctrl-C ends.", flush=True)


def report():
    while True:
        with service.arrived:
            service.arrived.wait()
            for result in service.results.values():
                print(json.dumps(result, indent=1), flush=True)
            service.results.clear()


threading.Thread(target=report, daemon=True).start()
try:
    service.serve_forever()
except KeyboardInterrupt:
    pass
