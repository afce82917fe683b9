// The background's relay logic against a scripted browser API: which replies reach which page
// request, and what the page gets when the host or the origin says no.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const source = readFileSync(new URL("../src/background.js", import.meta.url), "utf8");

function event() {
  const listeners = [];
  return {
    addListener: (f) => listeners.push(f),
    fire: (...args) => listeners.forEach((f) => f(...args)),
  };
}

function port(name, sender) {
  const p = {
    name,
    sender,
    sent: [],
    disconnected: false,
    onMessage: event(),
    onDisconnect: event(),
    postMessage: (m) => p.sent.push(structuredClone(m)),
    disconnect: () => {
      p.disconnected = true;
    },
  };
  return p;
}

// Loads the background with an allowed origin list; gives the API and a way to open a page.
function background(allowed = ["https://sign.example"]) {
  const onConnect = event();
  const natives = [];
  const api = {
    runtime: {
      onConnect,
      connectNative: () => {
        const native = port("native");
        natives.push(native);
        return native;
      },
      lastError: undefined,
    },
    storage: {
      local: { get: async () => ({ allowedOrigins: allowed }) },
      managed: { get: async () => Promise.reject(new Error("none")) },
    },
  };
  vm.runInNewContext(source, { chrome: api, URL, console });
  const open = (origin = "https://sign.example") => {
    const page = port("torvelhost-page", { origin, frameId: 0 });
    onConnect.fire(page);
    return page;
  };
  return { open, natives };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function request(page, id, request) {
  page.onMessage.fire({ torvelhost: "request", id, request });
  await settle();
}

test("replies reach their requests with the page's own generation", async () => {
  const { open, natives } = background();
  const page = open();
  await request(page, "a", { reqNativeVersion: { generation: 7 } });
  await request(page, "b", { reqAddref: {} });
  await request(page, "c", { reqBufferSize: {} });
  assert.equal(natives.length, 1, "one native port for the page");
  const [native] = natives;
  assert.deepEqual(
    native.sent.map((m) => Object.values(m)[0].generation),
    [1, 2, 3],
  );
  native.onMessage.fire({ replNativeVersion: { generation: 1, version: "1.0.0.10" } });
  native.onMessage.fire({});
  native.onMessage.fire({ generation: 3, err_code: 9, err_msg: "Invalid offset" });
  assert.deepEqual(page.sent, [
    { torvelhost: "reply", id: "a", reply: { replNativeVersion: { generation: 7, version: "1.0.0.10" } } },
    { torvelhost: "reply", id: "b", reply: {} },
    { torvelhost: "reply", id: "c", reply: { err_code: 9, err_msg: "Invalid offset" } },
  ]);
});

test("each page has its own host, closed with the page", async () => {
  const { open, natives } = background();
  const first = open();
  const second = open();
  await request(first, 1, { reqNativeVersion: {} });
  await request(second, 1, { reqNativeVersion: {} });
  assert.equal(natives.length, 2);
  first.onDisconnect.fire();
  assert.deepEqual(natives.map((n) => n.disconnected), [true, false]);
});

test("a host that goes away fails every waiting request", async () => {
  const { open, natives } = background();
  const page = open();
  await request(page, 1, { reqSign: { generation: 4 } });
  await request(page, 2, { reqLogin: {} });
  natives[0].onDisconnect.fire({ error: { message: "Specified native messaging host not found." } });
  assert.deepEqual(page.sent.map((m) => [m.id, m.reply.err_code, m.reply.generation]), [
    [1, 1001, 4],
    [2, 1001, undefined],
  ]);
  await request(page, 3, { reqNativeVersion: {} });
  assert.equal(natives.length, 2, "the next request starts a new host");
});

test("a reply out of step with the requests ends the host", async () => {
  const { open, natives } = background();
  const page = open();
  await request(page, 1, { reqVersion: { generation: 5 } });
  natives[0].onMessage.fire({ replVersion: { generation: 99, version: "x" } });
  assert.ok(natives[0].disconnected);
  assert.deepEqual(page.sent.map((m) => [m.id, m.reply.err_code, m.reply.generation]), [[1, 1001, 5]]);
});

test("pages the user did not allow, and requests that name nothing, are refused", async () => {
  const { open, natives } = background();
  const stranger = open("https://evil.example");
  await request(stranger, 1, { reqGetCert: { generation: 2 } });
  const page = open();
  await request(page, 2, [1, 2]);
  await request(page, 3, { notARequest: {} });
  assert.equal(natives.length, 0, "no host is started");
  assert.deepEqual(stranger.sent.map((m) => [m.reply.err_code, m.reply.generation]), [[1000, 2]]);
  assert.deepEqual(page.sent.map((m) => m.reply.err_code), [1002, 1002]);
});
