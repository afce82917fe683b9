// The background's relay and gate against a scripted browser API: which replies reach which page
// request, which pages are served at all, and what the page gets when the host says no.
import assert from "node:assert/strict";
import { test } from "node:test";
import { background, settle } from "./fake_browser.mjs";

async function request(page, id, request) {
  page.onMessage.fire({ torvelhost: "request", id, request });
  await settle();
}

async function openPage(bg, ...args) {
  const page = bg.open(...args);
  await settle();
  return page;
}

test("replies reach their requests with the page's own generation", async () => {
  const bg = background();
  const page = await openPage(bg);
  assert.deepEqual(page.sent, [{ torvelhost: "ready" }]);
  page.sent.length = 0;
  await request(page, "a", { reqNativeVersion: { generation: 7 } });
  await request(page, "b", { reqAddref: {} });
  await request(page, "c", { reqBufferSize: {} });
  assert.equal(bg.natives.length, 1, "one native port for the page");
  const [native] = bg.natives;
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
  const bg = background();
  const first = await openPage(bg);
  const second = await openPage(bg);
  await request(first, 1, { reqNativeVersion: {} });
  await request(second, 1, { reqNativeVersion: {} });
  assert.equal(bg.natives.length, 2);
  first.onDisconnect.fire();
  assert.deepEqual(bg.natives.map((n) => n.disconnected), [true, false]);
});

test("a host that goes away fails every waiting request; one that never answered says so", async () => {
  const cases = [
    // what happened, whether the host answered first, the code the waiting requests get
    ["host not found", false, 1004],
    ["host ended after answering", true, 1001],
  ];
  for (const [what, answeredFirst, code] of cases) {
    const bg = background();
    const page = await openPage(bg);
    if (answeredFirst) {
      await request(page, 0, { reqNativeVersion: {} });
      bg.natives[0].onMessage.fire({ replNativeVersion: { generation: 1, version: "1.0.0.10" } });
    }
    page.sent.length = 0;
    await request(page, 1, { reqSign: { generation: 4 } });
    await request(page, 2, { reqLogin: {} });
    bg.natives[0].onDisconnect.fire({ error: { message: "Specified native messaging host not found." } });
    assert.deepEqual(
      page.sent.map((m) => [m.id, m.reply.err_code, m.reply.generation]),
      [
        [1, code, 4],
        [2, code, undefined],
      ],
      what,
    );
    assert.match(page.sent[0].reply.err_msg, /Specified native messaging host not found/, what);
    await settle();
    assert.equal(bg.state.local.noHostAnswered, !answeredFirst, what);
    await request(page, 3, { reqNativeVersion: {} });
    assert.equal(bg.natives.length, 2, `${what}: the next request starts a new host`);
  }
});

test("a browser that cannot start hosts at all gets the same code, and an answer clears it", async () => {
  const bg = background();
  const page = await openPage(bg);
  bg.state.nativeFails = true;
  await request(page, 1, { reqNativeVersion: { generation: 3 } });
  assert.deepEqual(page.sent[1].reply.err_code, 1004);
  assert.match(page.sent[1].reply.err_msg, /not installed for this browser, or the browser runs in a sandbox/);
  assert.equal(bg.state.local.noHostAnswered, true);
  bg.state.nativeFails = false;
  await request(page, 2, { reqNativeVersion: {} });
  bg.natives[0].onMessage.fire({ replNativeVersion: { generation: 1, version: "1.0.0.10" } });
  await settle();
  assert.equal(bg.state.local.noHostAnswered, false);
});

test("a reply out of step with the requests ends the host", async () => {
  const bg = background();
  const page = await openPage(bg);
  await request(page, 1, { reqVersion: { generation: 5 } });
  bg.natives[0].onMessage.fire({ replVersion: { generation: 99, version: "x" } });
  assert.ok(bg.natives[0].disconnected);
  assert.deepEqual(page.sent.slice(1).map((m) => [m.id, m.reply.err_code, m.reply.generation]), [[1, 1001, 5]]);
});

test("only top-level pages of allowed origins are served, and they learn nothing else", async () => {
  const bg = background({ granted: ["https://sign.example/*"], managed: ["HTTPS://Admin.Example:443/"] });
  const cases = [
    ["https://evil.example", 0, false],
    ["https://sign.example:8443", 0, false],
    ["http://sign.example", 0, false],
    ["https://sub.sign.example", 0, false],
    ["https://sign.example", 1, false],
    ["https://sign.example", 0, true],
    ["https://admin.example", 0, true],
    ["https://admin.example", 3, false],
  ];
  for (const [origin, frameId, served] of cases) {
    const page = await openPage(bg, origin, frameId);
    await request(page, 1, { reqGetCert: { generation: 2 } });
    const what = `${origin} in frame ${frameId}`;
    assert.equal(page.disconnected, !served, what);
    assert.deepEqual(page.sent.map((m) => m.torvelhost), served ? ["ready"] : [], what);
  }
  assert.equal(bg.natives.length, 2, "hosts only for the two served pages");
});

test("requests that name nothing are refused without a host", async () => {
  const bg = background();
  const page = await openPage(bg);
  await request(page, 2, [1, 2]);
  await request(page, 3, { notARequest: {} });
  assert.equal(bg.natives.length, 0);
  assert.deepEqual(page.sent.slice(1).map((m) => m.reply.err_code), [1002, 1002]);
});

test("a request over the host's limit is refused and the session goes on", async () => {
  const bg = background();
  const page = await openPage(bg);
  await request(page, 1, { reqClearBuffer: { generation: 1 } });
  // {"reqAppendBuffer":{"generation":N,"data":"..."}} as the host reads it: at the limit, and one over.
  const envelope = JSON.stringify({ reqAppendBuffer: { generation: 1, data: "" } }).length;
  const fits = "A".repeat(1048576 - envelope);
  await request(page, 2, { reqAppendBuffer: { generation: 1, data: fits } });
  await request(page, 3, { reqAppendBuffer: { generation: 1, data: fits + "A" } });
  // Two bytes in UTF-8, one character in JavaScript.
  const accented = "é".repeat(524288);
  await request(page, 4, { reqAppendBuffer: { data: accented } });
  await request(page, 5, { reqBufferSize: { generation: 6 } });
  const [native] = bg.natives;
  assert.deepEqual(native.sent.map((m) => Object.keys(m)[0]), ["reqClearBuffer", "reqAppendBuffer", "reqBufferSize"]);
  assert.equal(JSON.stringify(native.sent[1]).length, 1048576);
  const refused = page.sent.filter((m) => m.reply?.err_code === 1003);
  assert.deepEqual(refused.map((m) => [m.id, m.reply.generation]), [[3, 1], [4, undefined]]);
  assert.match(refused[0].reply.err_msg, /1048577 bytes .* limit is 1048576 bytes/);
  const accentedSize = Buffer.byteLength(JSON.stringify({ reqAppendBuffer: { data: accented, generation: 3 } }));
  assert.match(refused[1].reply.err_msg, new RegExp(`is ${accentedSize} bytes`));
  assert.equal(native.disconnected, false);
});

test("the content script is registered for granted and managed origins only, kept in step", async () => {
  const bg = background({
    granted: ["https://sign.example/*", "http://[0:0::1]:8080/*", "https://*.wild.example/*", "http://example.org/*"],
    managed: ["https://admin.example:443/", "not an origin", "http://127.0.0.1:80"],
  });
  await settle();
  const matches = () => bg.state.scripts.get("torvelhost-page")?.matches;
  assert.deepEqual(matches(), [
    "http://127.0.0.1/*",
    "http://[::1]:8080/*",
    "https://admin.example/*",
    "https://sign.example/*",
  ]);
  assert.equal(bg.state.scripts.get("torvelhost-page").runAt, "document_start");
  const page = await openPage(bg);
  await request(page, 1, { reqNativeVersion: {} });

  await bg.grant(["https://other.example/*"]);
  await bg.setPolicy([]);
  assert.deepEqual(matches(), ["https://other.example/*"]);
  assert.ok(page.disconnected && bg.natives[0].disconnected, "the page's permission went: its host ends");

  await bg.grant([]);
  assert.equal(matches(), undefined, "nothing registered when nothing is allowed");
});

test("where patterns carry no port, a grant and a registration cover the whole host", async () => {
  const bg = background({
    firefox: true,
    granted: ["http://127.0.0.1/*"],
    managed: ["https://admin.example:8443", "http://[::1]:9000"],
  });
  await settle();
  assert.deepEqual(bg.state.scripts.get("torvelhost-page").matches, [
    "http://127.0.0.1/*",
    "http://[::1]/*",
    "https://admin.example/*",
  ]);
  const served = [
    ["http://127.0.0.1:8765", true],
    ["http://127.0.0.1", true],
    ["http://[::1]:9000", true],
    ["http://[::1]:9001", false],
    ["https://admin.example", false],
  ];
  for (const [origin, expected] of served) {
    const page = await openPage(bg, origin);
    assert.equal(!page.disconnected, expected, origin);
  }
});

test("the granted origins are registered at once; the policy, when it is read, adds its own", async () => {
  const bg = background({ granted: ["https://sign.example/*"], managed: ["https://admin.example"], slowPolicy: true });
  await settle();
  const script = () => bg.state.scripts.get("torvelhost-page");
  assert.deepEqual(script()?.matches, ["https://sign.example/*"], "in force before the policy is read");
  assert.equal(script().persistAcrossSessions, true, "kept for the next start of the browser");
  bg.policyArrives();
  await settle();
  await settle();
  assert.deepEqual(script().matches, ["https://admin.example/*", "https://sign.example/*"]);
});

test("pages open before the add-on could serve them get the content script, on start and on a grant", async () => {
  const tabs = [
    "https://sign.example/portal",
    "https://other.example/",
    "about:blank",
    "https://later.example/sign",
    "https://sign.example:8443/",
  ];
  const bg = background({ granted: ["https://sign.example/*"], tabs });
  await settle();
  await settle();
  assert.deepEqual(bg.state.injected, [["https://sign.example/portal", "content.js"]], "on start");
  bg.state.injected.length = 0;
  await bg.grant(["https://sign.example/*", "https://later.example/*"]);
  await settle();
  assert.deepEqual(
    bg.state.injected.map(([url]) => url).sort(),
    ["https://later.example/sign", "https://sign.example/portal"],
    "after a grant, the newly allowed page (a page served already ignores a second run)",
  );
});
