// The content script between a page and the background: silent until the background accepts
// the page, then a relay that answers every request even when the background goes away.
import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";
import { port, source } from "./fake_browser.mjs";

const ORIGIN = "https://sign.example";

// Runs content.js in a scripted page; gives what the page saw and the ports it opened.
function page() {
  const listeners = new Set();
  const window = {
    location: { origin: ORIGIN },
    posted: [],
    addEventListener: (type, f) => listeners.add(f),
    removeEventListener: (type, f) => listeners.delete(f),
    postMessage: (message, target) => window.posted.push([structuredClone(message), target]),
  };
  const ports = [];
  const api = {
    runtime: {
      connect: ({ name }) => {
        const p = port(name);
        ports.push(p);
        return p;
      },
    },
  };
  const context = vm.createContext({ window, chrome: api });
  vm.runInContext(source("content.js"), context);
  const fromPage = (data, { source = window, origin = ORIGIN } = {}) =>
    listeners.forEach((f) => f({ source, origin, data }));
  const seen = () => window.posted.map(([message]) => message);
  return { window, ports, fromPage, seen, listeners, context };
}

const request = (id) => ({ torvelhost: "request", id, request: { reqNativeVersion: { generation: id } } });

test("requests wait for the background to accept the page, then go in order", () => {
  const p = page();
  assert.equal(p.ports.length, 1, "the port opens at once");
  assert.equal(p.ports[0].name, "torvelhost-page");
  p.fromPage({ torvelhost: "hello" });
  p.fromPage(request(1));
  p.fromPage(request(2));
  assert.deepEqual(p.seen(), [], "nothing is said before the background accepts");
  assert.deepEqual(p.ports[0].sent, []);
  p.ports[0].onMessage.fire({ torvelhost: "ready" });
  assert.deepEqual(p.seen(), [{ torvelhost: "ready" }]);
  assert.deepEqual(p.ports[0].sent.map((m) => m.id), [1, 2]);
  p.fromPage(request(3));
  p.ports[0].onMessage.fire({ torvelhost: "reply", id: 1, reply: {} });
  assert.deepEqual(p.ports[0].sent.map((m) => m.id), [1, 2, 3]);
  assert.deepEqual(p.window.posted.at(-1), [{ torvelhost: "reply", id: 1, reply: {} }, ORIGIN]);
  p.fromPage({ torvelhost: "hello" });
  assert.deepEqual(p.seen().at(-1), { torvelhost: "ready" });
});

test("a page the background refuses learns nothing and sends nothing more", () => {
  const p = page();
  p.fromPage(request(1));
  p.ports[0].onDisconnect.fire();
  p.fromPage({ torvelhost: "hello" });
  p.fromPage(request(2));
  assert.deepEqual(p.seen(), []);
  assert.equal(p.ports.length, 1, "no second try");
  assert.equal(p.listeners.size, 0, "no longer listening to the page");
});

test("messages of other windows, origins or kinds are ignored", () => {
  const p = page();
  p.ports[0].onMessage.fire({ torvelhost: "ready" });
  p.fromPage(request(1), { source: {} });
  p.fromPage(request(2), { origin: "https://evil.example" });
  p.fromPage({ torvelhost: "reply", id: 3, reply: {} });
  p.fromPage("text");
  p.fromPage(null);
  assert.deepEqual(p.ports[0].sent, []);
});

test("when the background goes away, waiting requests fail and the next one reconnects", () => {
  const p = page();
  p.ports[0].onMessage.fire({ torvelhost: "ready" });
  p.fromPage(request(1));
  p.fromPage(request(2));
  p.ports[0].onMessage.fire({ torvelhost: "reply", id: 1, reply: {} });
  p.ports[0].onDisconnect.fire();
  assert.deepEqual(p.seen().slice(2), [
    { torvelhost: "reply", id: 2, reply: { err_code: 1001, err_msg: "The signing add-on's connection ended" } },
  ]);
  p.fromPage(request(3));
  assert.equal(p.ports.length, 2);
  assert.deepEqual(p.ports[1].sent, [], "held until the new port is accepted");
  p.ports[1].onMessage.fire({ torvelhost: "ready" });
  assert.deepEqual(p.ports[1].sent.map((m) => m.id), [3]);
});

test("injected again into the same document, it does not run a second time", () => {
  const p = page();
  vm.runInContext(source("content.js"), p.context);
  assert.equal(p.ports.length, 1, "one port to the background");
  assert.equal(p.listeners.size, 1, "one listener for the page's messages");
});
