#!/usr/bin/env python3
"""Documents through the browser: MB/s up and down for each size, side by side, through a page
and the add-on, through the add-on's service worker alone, through each hop between, and
through the host alone; and the CPU each of Chromium's processes spent on each path.

  python3 bench/browser/browser_bench.py [--build build/default] [--sizes 16,64]
                                         [--browsers chromium,firefox] [--rounds 3]

  page              a page on loopback posts every piece to the add-on at once and awaits the
                    replies (page -> content script -> service worker -> host and back);
  content script    the same from the content script's world on a page port of its own
                    (content script -> service worker -> host);
  worker alone      the same inside the service worker on a native port of its own;
  page > content    the page to a stand-in in the content script's world that answers as the
                    host would (the first hop alone);
  content > worker  the content script's world to a stand-in in the service worker (the
                    second hop alone);
  host              the same frames written straight into the host's pipe.

Chromium only but for the page: the harness reaches the service worker and the content script's
world over the DevTools protocol (--remote-debugging-pipe: Target.attachToTarget, then
Runtime.evaluate in the worker's target or in the page's isolated world), so the add-on under
test is the one that ships. Firefox offers no such way into an add-on's background.

Pieces are the largest a request carries (786,384 bytes), reads the largest the host gives
(524,288 bytes). The buffer work needs a component: the real signer component beside the host
when it is built, else the fault-injection component of the build.

Every path reads the document back and compares its SHA-256 with the document's; a stand-in
checks every piece it is given and reads the same document back. The paths take turns in each
round; each figure is the best of the rounds, printed with the load average it began under.
The content script's path is part of the page's, so it must not come out slower: the report
says where it does. Prints figures only.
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
# Everything runs in the shipped add-on: the harness reaches the service worker and the content
# script's world over the DevTools protocol (--remote-debugging-pipe) and evaluates there.

class Cdp(st.CdpPipe):
    """The DevTools pipe, keeping the events that come between the replies."""

    def __init__(self, *args):
        super().__init__(*args)
        self.events = []

    def event(self, message):
        self.events.append(message)

    def run(self, session, expression, context=None):
        params = {"expression": expression, "awaitPromise": True, "returnByValue": True}
        if context is not None:
            params["contextId"] = context
        result = self.call("Runtime.evaluate", params, session, timeout=900)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise RuntimeError(details.get("exception", {}).get("description", details["text"]))
        return result["result"].get("value")


def transfer_source():
    with open(os.path.join(HERE, "transfer.js")) as f:
        return f.read()


# Each path puts its send() into globalThis.benchSends under the path's name, in the world it runs
# in, which holds transfer.js.

# A port whose replies carry the id of their request, as the add-on's page port and the stand-in
# send them; `port` is opened before.
PORT_SEND = """
const waiting = new Map();
let nextId = 1;
port.onMessage.addListener((m) => { waiting.get(m.id)?.(m.reply); waiting.delete(m.id); });
(globalThis.benchSends ??= {})[%s] = (request) => new Promise((resolve) => {
  const id = nextId++;
  waiting.set(id, resolve);
  port.postMessage({ torvelhost: "request", id, request });
});
"""

# In the service worker, straight on a native port of its own.
WORKER_ALONE = """(() => {
const port = chrome.runtime.connectNative("org.torvelhost.host");
const waiting = [];
port.onMessage.addListener((reply) => waiting.shift()(reply));
port.onDisconnect.addListener(() => {
  const reply = { err_code: -1, err_msg: chrome.runtime.lastError?.message ?? "host ended" };
  for (const resolve of waiting.splice(0)) resolve(reply);
});
(globalThis.benchSends ??= {})["worker alone"] = (request) =>
  new Promise((resolve) => { waiting.push(resolve); port.postMessage(request); });
})()"""

# In the service worker: a stand-in for the host behind the port a content script opens. The
# add-on's own listener, which closes ports of other names, is set aside until that port is open.
WORKER_ECHO_ON = """
api.runtime.onConnect.removeListener(onConnect);
globalThis.benchEcho = (port) => port.onMessage.addListener((m) =>
  port.postMessage({ torvelhost: "reply", id: m.id, reply: echoReply(m.request) }));
api.runtime.onConnect.addListener(benchEcho);
"""
WORKER_ECHO_OFF = """
api.runtime.onConnect.removeListener(benchEcho);
api.runtime.onConnect.addListener(onConnect);
"""

# In the content script's world: a stand-in for everything behind it, answering the page.
CONTENT_ECHO = """
window.addEventListener("message", (event) => {
  if (event.source !== window || event.data?.torvelhost !== "bench-echo") return;
  window.postMessage({ torvelhost: "bench-echo-reply", id: event.data.id,
                       reply: echoReply(event.data.request) }, location.origin);
});
"""

# In the content script's world: a page port of its own, as the content script opens it.
CONTENT_TO_ADDON = """(async () => {
const port = chrome.runtime.connect({ name: "torvelhost-page" });
await new Promise((resolve) => port.onMessage.addListener(function ready(m) {
  if (m?.torvelhost === "ready") { port.onMessage.removeListener(ready); resolve(); }
}));
%s
})()""" % (PORT_SEND % '"content script"')

CONTENT_TO_ECHO = ('(() => { const port = chrome.runtime.connect({ name: "bench-echo" });\n%s\n})()'
                   % (PORT_SEND % '"content > worker"'))

PAGE_SENDS = ('globalThis.benchSends = { "page": send, "page > content": echoSend }')


# Whose CPU a transfer takes: every process of the browser's session by its part, and the hosts.
TICKS = os.sysconf("SC_CLK_TCK")


def process_part(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # Chromium rewrites its processes' titles into one line.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    if not args:
        return None
    if os.path.basename(args[0]) == b"torvelhost":
        return "host"
    kind = next((a[7:] for a in args if a.startswith(b"--type=")), None)
    if kind is None:
        return "browser"
    if kind == b"renderer":
        return "add-on" if b"--extension-process" in args else "page"
    return "other"


def cpu_by_process(session):
    ticks = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        part = process_part(name)
        # Fields after the name: session is the 4th, utime and stime the 12th and 13th.
        if part and int(fields[3]) == session:
            ticks[name] = (part, int(fields[11]) + int(fields[12]))
    return ticks


def measured(cpu, name, session, mebibytes, run):
    """Runs a transfer, adding the CPU each part of the browser spent to cpu[name]."""
    before = cpu_by_process(session)
    results = run()
    spent = {}
    for pid, (part, ticks) in cpu_by_process(session).items():
        spent[part] = spent.get(part, 0) + (ticks - before.get(pid, (part, 0))[1]) / TICKS
    total = cpu.setdefault(name, {"mebibytes": 0})
    total["mebibytes"] += mebibytes
    for part, seconds in spent.items():
        total[part] = total.get(part, 0) + seconds * 1000
    return results


def wait_until(what, probe, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            found = probe()
            if found:
                return found
        except RuntimeError:
            pass
        time.sleep(0.2)
    raise TimeoutError(what)


def worker_session(cdp):
    def find():
        for target in cdp.call("Target.getTargets")["targetInfos"]:
            if target["type"] == "service_worker" and st.CHROMIUM_ID in target["url"]:
                return cdp.call("Target.attachToTarget",
                                {"targetId": target["targetId"], "flatten": True})["sessionId"]
        return None
    return wait_until("the add-on's service worker", find)


def content_script_context(cdp, session):
    cdp.events.clear()
    cdp.call("Runtime.enable", {}, session)

    def find():
        for event in cdp.events:
            context = event.get("params", {}).get("context", {})
            if (event.get("sessionId") == session and event["method"] ==
                    "Runtime.executionContextCreated" and st.CHROMIUM_ID in context.get("origin", "")
                    and context.get("auxData", {}).get("type") == "isolated"):
                return context["id"]
        return None
    return wait_until("the content script's world", find)


def best_of(rounds):
    """The fastest round each way, with the load average it ran under; the bytes must have come
    back unchanged in every round."""
    up = min(rounds, key=lambda r: r["up"])
    down = min(rounds, key=lambda r: r["down"])
    return {"mebibytes": up["mebibytes"], "up": up["up"], "up_load": up["load"],
            "down": down["down"], "down_load": down["load"],
            "same": all(r["same"] for r in rounds), "rounds": len(rounds)}


def chromium(addon, env, work, origin, sizes, server, cpu, limit, rounds):
    # The manifest was registered for the user: where Chromium looks with this user-data folder.
    user_data = os.path.join(env["XDG_CONFIG_HOME"], "chromium")
    log = open(os.path.join(work, "chromium.log"), "wb")
    st.chromium_install(addon, user_data, env, log)
    st.chromium_grant(user_data, [origin])
    process, cdp = st.start_chromium(addon, user_data, "about:blank", env, log, pipe=Cdp)
    try:
        page = cdp.open(f"{origin}/bench.html")
        wait_until("the add-on's ready", lambda: cdp.run(page, "ready"))
        worker = worker_session(cdp)
        content = content_script_context(cdp, page)
        cdp.run(worker, transfer_source())
        cdp.run(page, transfer_source(), content)
        cdp.run(page, CONTENT_ECHO, content)
        # Every path's port is opened first, so that the rounds can take the paths in turn.
        cdp.run(page, PAGE_SENDS)
        cdp.run(page, CONTENT_TO_ADDON, content)
        cdp.run(worker, WORKER_ALONE)
        cdp.run(worker, WORKER_ECHO_ON)
        try:
            cdp.run(page, CONTENT_TO_ECHO, content)
        finally:
            cdp.run(worker, WORKER_ECHO_OFF)
        # Where each path is sent from, and the world of its stand-in, if it has one.
        paths = {
            "page": ((page, None), None),
            "content script": ((page, content), None),
            "worker alone": ((worker, None), None),
            "page > content": ((page, None), (page, content)),
            "content > worker": ((page, content), (worker, None)),
        }
        rows = {name: [] for name in paths}
        for size in sizes:
            # Each size prepared in every world before the clock starts, and the CPU counted
            # around the transfers only.
            cdp.run(page, f"prepare({size})")
            for session, context in ((page, content), (worker, None)):
                cdp.run(session, f"prepare({size}).then(() => echoPrepare({size}))", context)
            best = {name: [] for name in paths}
            for _ in range(rounds):
                for name, ((session, context), stand_in) in paths.items():
                    load = os.getloadavg()[0]
                    result = {}
                    for way in ("upload", "download"):
                        # The garbage of the last transfer is collected before the clock starts,
                        # not during the next path's.
                        for session_ in (page, worker):
                            cdp.call("HeapProfiler.collectGarbage", {}, session_)
                        part = measured(cpu, (name, way), process.pid, size, lambda: cdp.run(
                            session, f"{way}(benchSends[{json.dumps(name)}], {limit})", context))
                        result = {**result, **part, "same": result.get("same", True) and part["same"]}
                    if stand_in:
                        result["same"] &= cdp.run(stand_in[0], "echoReceivedAll()", stand_in[1])
                    best[name].append(dict(result, load=load))
            for name in paths:
                rows[name].append(best_of(best[name]))
        return rows
    finally:
        st.stop_process(process)


def firefox(xpi, env, work, origin, sizes, server, cpu, limit, rounds):
    profile = os.path.join(work, "firefox")
    st.firefox_profile(xpi, profile, [origin])
    log = open(os.path.join(work, "firefox.log"), "wb")
    url = f"{origin}/bench.html?sizes={','.join(map(str, sizes))}&rounds={rounds}"
    process = st.start_process([st.BROWSERS["firefox"], "--headless", "--no-remote", "--profile",
                                profile, url], env, log)
    try:
        load = os.getloadavg()[0]
        results = wait_result(server, 600 * rounds)
        load = (load + os.getloadavg()[0]) / 2
        return {"page": [dict(r, up_load=load, down_load=load) for r in results or []]}
    finally:
        st.stop_process(process)


# --- main -------------------------------------------------------------------------------------

def rate(result, direction):
    if not result:
        return "n/a"
    seconds = result[direction]
    figure = f"{(result['mebibytes'] << 20) / seconds / 1e6:.1f} @{result[direction + '_load']:.1f}"
    return figure if result["same"] else "BAD " + figure


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build", "default"))
    parser.add_argument("--sizes", default="16,64")
    parser.add_argument("--browsers", default="chromium,firefox")
    parser.add_argument("--in-flight", type=int, default=0,
                        help="requests awaiting replies at once (Chromium; default: all)")
    parser.add_argument("--rounds", type=int, default=3,
                        help="rounds per path and size; the best of them is shown")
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

        cpu = {}
        rows = {"host": [best_of([dict(host_alone(host, env, size), load=os.getloadavg()[0])
                                  for _ in range(args.rounds)]) for size in sizes]}
        for browser in filter(None, args.browsers.split(",")):
            if not os.access(st.BROWSERS[browser], os.X_OK):
                continue
            run = chromium if browser == "chromium" else firefox
            addon = (os.path.join(build, "extension", "chromium") if browser == "chromium"
                     else os.path.join(build, "brellin-latest-fx.xpi"))
            for path, results in run(addon, env, work, origin, sizes, server, cpu,
                                     args.in_flight or "Infinity", args.rounds).items():
                rows[f"{browser} {path}"] = results or []
        server.shutdown()
    report(rows, cpu, sizes, args)


def report(rows, cpu, sizes, args):
    print(f"MB/s (10^6 bytes per second), best of {args.rounds} rounds, with the load average "
          f"(1 min) that round began under; pieces of {PIECE_BYTES} bytes up, {READ_WINDOW} "
          f"down, {args.in_flight or 'all'} in flight at once. Every round compares the bytes "
          "read back with the bytes sent (SHA-256): BAD marks a path where they differed.")
    header = "".join(f"{f'{size} MiB up':>18}{f'{size} MiB down':>18}" for size in sizes)
    print(f"{'path':<26}{header}")
    for name, results in rows.items():
        by_size = {r["mebibytes"]: r for r in results}
        cells = "".join(f"{rate(by_size.get(s), 'up'):>18}{rate(by_size.get(s), 'down'):>18}"
                        for s in sizes)
        print(f"{name:<26}{cells}")

    def share(part, whole):
        return ", ".join(f"{p['mebibytes']} MiB {d} {w[d] / p[d] * 100:.0f}%"
                         for p, w in zip(rows[part], rows[whole]) for d in ("up", "down"))
    if rows.get("chromium page") and rows.get("chromium worker alone"):
        print("chromium page as a share of worker alone: "
              + share("chromium page", "chromium worker alone"))
    # The content script's path is a part of the page's: slower than the page's means the
    # figures measure something else (the noise of the machine, or the harness).
    if rows.get("chromium page") and rows.get("chromium content script"):
        print("chromium page as a share of content script: "
              + share("chromium page", "chromium content script"))
        odd = [f"{p['mebibytes']} MiB {d}" for p, c in zip(rows["chromium page"],
                                                          rows["chromium content script"])
               for d in ("up", "down") if c[d] > p[d] * 1.1]
        print("content script path slower than the page path that contains it: "
              + (", ".join(odd) + " (SUSPECT)" if odd else "none"))
    print("\nCPU milliseconds per MiB moved, by process, while a Chromium path ran (all sizes "
          "and rounds), each way")
    parts = ["browser", "add-on", "page", "host", "other"]
    print(f"{'path':<34}" + "".join(f"{part:>9}" for part in parts) + f"{'all':>9}")
    for (name, way), shares in cpu.items():
        per_mib = [shares.get(part, 0) / shares["mebibytes"] for part in parts]
        print(f"{'chromium ' + name + ' ' + way:<34}"
              + "".join(f"{v:>9.1f}" for v in per_mib) + f"{sum(per_mib):>9.1f}")


if __name__ == "__main__":
    main()
