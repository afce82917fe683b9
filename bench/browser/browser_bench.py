#!/usr/bin/env python3
"""Documents through the browser: MB/s up and down for each size, side by side, through a page
and the add-on, through the add-on alone, and through the host alone.

  python3 bench/browser/browser_bench.py [--build build/default] [--sizes 16,64]
                                         [--browsers chromium,firefox]

  page      a page on loopback posts every piece to the add-on at once and awaits the replies
            (page -> content script -> background -> host and back);
  add-on    the same transfer run inside the add-on's own page on a native port of its own
            (Chromium only: nothing outside Firefox can run code in an add-on's page without a
            hook shipped in the add-on);
  host      the same frames written straight into the host's pipe.

Pieces are the largest a request carries (786,384 bytes), reads the largest the host gives
(524,288 bytes). The buffer work needs a component: the real signer component beside the host
when it is built, else the fault-injection component of the build. Prints figures only.
"""

import argparse
import base64
import http.server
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
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "browser"))
import session_test as st  # noqa: E402

PIECE_BYTES = 786384
READ_WINDOW = 524288


class BenchHandler(http.server.BaseHTTPRequestHandler):
    FILES = {"bench.html": "text/html", "bench_page.js": "text/javascript",
             "transfer.js": "text/javascript"}

    def log_message(self, *args):
        pass

    def do_GET(self):
        name = self.path.split("?")[0].lstrip("/")
        if name not in self.FILES:
            self.send_response(404)
            self.end_headers()
            return
        with open(os.path.join(HERE, name), "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", self.FILES[name])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with self.server.arrived:
            self.server.result = json.loads(body)
            self.server.arrived.notify_all()
        self.send_response(200)
        self.end_headers()


def serve():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), BenchHandler)
    server.arrived = threading.Condition()
    server.result = None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wait_result(server, timeout):
    with server.arrived:
        server.arrived.wait_for(lambda: server.result is not None, timeout)
        result, server.result = server.result, None
        return result


# --- the host alone ---------------------------------------------------------------------------

def frame(request):
    text = json.dumps(request, separators=(",", ":")).encode()
    return struct.pack("=I", len(text)) + text


def read_exactly(stream, size):
    data = bytearray()
    while len(data) < size:
        chunk = stream.read(size - len(data))
        if not chunk:
            raise EOFError("the host ended")
        data += chunk
    return bytes(data)


def read_frame(stream):
    return read_exactly(stream, struct.unpack("=I", read_exactly(stream, 4))[0])


def pump(host, frames):
    start = time.monotonic()
    writer = threading.Thread(target=lambda: [host.stdin.write(f) for f in frames] and None)
    writer.start()
    replies = [read_frame(host.stdout) for _ in frames]
    writer.join()
    return time.monotonic() - start, replies


def host_alone(host_path, env, mebibytes):
    document = os.urandom(mebibytes << 20)
    uploads = [frame({"reqAppendBuffer": {"data": base64.b64encode(
        document[o:o + PIECE_BYTES]).decode()}}) for o in range(0, len(document), PIECE_BYTES)]
    reads = [frame({"reqReadBuffer": {"offset": o, "size": READ_WINDOW}})
             for o in range(0, len(document), READ_WINDOW)]
    host = subprocess.Popen([host_path, "bench"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            env=env, bufsize=0)
    try:
        up, replies = pump(host, uploads)
        ok = all(b"replAppendBuffer" in r for r in replies)
        down, replies = pump(host, reads)
        back = b"".join(base64.b64decode(json.loads(r)["replReadBuffer"]["data"]) for r in replies)
        return {"mebibytes": mebibytes, "up": up, "down": down, "same": ok and back == document}
    finally:
        host.stdin.close()
        host.wait()


# --- Chromium ---------------------------------------------------------------------------------

ADDON_ALONE = """(async () => {
%s
const port = chrome.runtime.connectNative("org.torvelhost.host");
const waiting = [];
port.onMessage.addListener((reply) => waiting.shift()(reply));
port.onDisconnect.addListener(() => {
  const reply = { err_code: -1, err_msg: chrome.runtime.lastError?.message ?? "host ended" };
  for (const resolve of waiting.splice(0)) resolve(reply);
});
const send = (request) => new Promise((resolve) => { waiting.push(resolve); port.postMessage(request); });
const results = [];
for (const size of %s) results.push(await transfer(send, size));
port.disconnect();
return results;
})()"""


def chromium(addon, env, work, origin, sizes, server):
    # The manifest was registered for the user: where Chromium looks with this user-data folder.
    user_data = os.path.join(env["XDG_CONFIG_HOME"], "chromium")
    log = open(os.path.join(work, "chromium.log"), "wb")
    st.chromium_install(addon, user_data, env, log)
    st.chromium_grant(user_data, [origin])
    cmd_read, cmd_write = os.pipe()
    reply_read, reply_write = os.pipe()

    def descriptors():
        commands, replies = os.dup(cmd_read), os.dup(reply_write)
        os.dup2(commands, 3)
        os.dup2(replies, 4)

    process = st.start_process(st.chromium_command(addon, user_data, "--remote-debugging-pipe",
                                                   "about:blank"),
                               env, log, preexec_fn=descriptors, pass_fds=(3, 4))
    os.close(cmd_read)
    os.close(reply_write)
    cdp = st.CdpPipe(cmd_write, reply_read)
    try:
        session = cdp.open(f"chrome-extension://{st.CHROMIUM_ID}/options.html")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                if cdp.evaluate(session, "location.protocol") == "chrome-extension:":
                    break
            except RuntimeError:
                pass
            time.sleep(0.1)
        with open(os.path.join(HERE, "transfer.js")) as f:
            script = ADDON_ALONE % (f.read(), json.dumps(sizes))
        result = cdp.call("Runtime.evaluate", {"expression": script, "awaitPromise": True,
                                               "returnByValue": True}, session, timeout=600)
        alone = result["result"].get("value")
        cdp.open(f"{origin}/bench.html?sizes={','.join(map(str, sizes))}")
        page = wait_result(server, 600)
        return page, alone
    finally:
        st.stop_process(process)


def firefox(xpi, env, work, origin, sizes, server):
    profile = os.path.join(work, "firefox")
    st.firefox_profile(xpi, profile, [origin])
    log = open(os.path.join(work, "firefox.log"), "wb")
    url = f"{origin}/bench.html?sizes={','.join(map(str, sizes))}"
    process = st.start_process([st.BROWSERS["firefox"], "--headless", "--no-remote", "--profile",
                                profile, url], env, log)
    try:
        return wait_result(server, 600), None
    finally:
        st.stop_process(process)


# --- main -------------------------------------------------------------------------------------

def rate(result, direction):
    if not result:
        return "n/a"
    seconds = result[direction]
    figure = f"{(result['mebibytes'] << 20) / seconds / 1e6:.1f}"
    return figure if result.get("same", True) else figure + " (bad)"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build", "default"))
    parser.add_argument("--sizes", default="16,64")
    parser.add_argument("--browsers", default="chromium,firefox")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sizes = [int(s) for s in args.sizes.split(",")]
    host = os.path.join(build, "torvelhost")
    source_dir = os.path.abspath(os.path.join(HERE, "..", ".."))
    st.enter_network_namespace()

    with tempfile.TemporaryDirectory(prefix="torvel-browser-bench-") as work:
        home = os.path.join(work, "home")
        env = {k: v for k, v in os.environ.items() if not k.startswith("TORVELHOST_")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        fault = os.path.join(build, "tests", "fault_component")
        if not os.path.exists(os.path.join(build, st.CLSID_FILE)):
            env["TORVELHOST_COMPONENT_PATH"] = fault
        subprocess.run([os.path.join(source_dir, "scripts", "register-host.sh"), "--host", host],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        server = serve()
        origin = f"http://127.0.0.1:{server.server_address[1]}"

        rows = {"host": [host_alone(host, env, size) for size in sizes]}
        for browser in filter(None, args.browsers.split(",")):
            if not os.access(st.BROWSERS[browser], os.X_OK):
                continue
            run = chromium if browser == "chromium" else firefox
            addon = (os.path.join(build, "extension", "chromium") if browser == "chromium"
                     else os.path.join(build, "brellin-latest-fx.xpi"))
            page, alone = run(addon, env, work, origin, sizes, server)
            rows[f"{browser} page"] = page or []
            rows[f"{browser} add-on"] = alone or []
        server.shutdown()

    print(f"MB/s (10^6 bytes per second); pieces of {PIECE_BYTES} bytes up, "
          f"{READ_WINDOW} down, all in flight at once")
    header = "".join(f"{f'{size} MiB up':>12}{f'{size} MiB down':>14}" for size in sizes)
    print(f"{'path':<18}{header}")
    for name, results in rows.items():
        by_size = {r["mebibytes"]: r for r in results}
        cells = "".join(f"{rate(by_size.get(s), 'up'):>12}{rate(by_size.get(s), 'down'):>14}"
                        for s in sizes)
        print(f"{name:<18}{cells}")


if __name__ == "__main__":
    main()
