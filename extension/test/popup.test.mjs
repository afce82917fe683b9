// The toolbar button's panel: what it offers on which page, and that it asks the browser while
// the user's click is being handled.
import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";
import { settle, source } from "./fake_browser.mjs";

function element() {
  const listeners = [];
  return {
    textContent: "",
    hidden: true,
    addEventListener: (type, f) => listeners.push(f),
    click: () => listeners.forEach((f) => f({ preventDefault() {} })),
  };
}

// Opens the panel over a tab at `url`, with granted patterns, a managed list and what the
// background left in local storage.
async function panel({ url, granted = [], managed = [], firefox = false, local = {} }) {
  const elements = new Map();
  const document = {
    getElementById: (id) => elements.get(id) ?? elements.set(id, element()).get(id),
  };
  const asked = [];
  const api = {
    tabs: { query: async () => [{ id: 1, url }] },
    permissions: {
      getAll: async () => ({ origins: granted, permissions: [] }),
      request: (what) => {
        asked.push(["request", [...what.origins]]);
        return Promise.resolve(true);
      },
      remove: (what) => {
        asked.push(["remove", [...what.origins]]);
        return Promise.resolve(true);
      },
    },
    storage: {
      managed: { get: async () => ({ allowedOrigins: managed }) },
      local: { get: async (key) => (key in local ? { [key]: local[key] } : {}) },
    },
    runtime: { openOptionsPage: () => asked.push(["options"]) },
  };
  if (firefox) api.runtime.getBrowserInfo = async () => ({ name: "Firefox" });
  const context = vm.createContext({ [firefox ? "browser" : "chrome"]: api, document, window: { close() {} }, URL, TextEncoder });
  vm.runInContext(source("origins.js"), context);
  vm.runInContext(source("popup.js"), context);
  await settle();
  const get = (id) => document.getElementById(id);
  const offers = ["allow", "revoke"].filter((id) => !get(id).hidden);
  return { get, offers, asked };
}

test("the panel offers to allow or take back the tab's site, and nothing on other pages", async () => {
  const cases = [
    // url, granted, managed, what it offers, the site it names, the state it tells
    ["https://sign.example/portal?x=1", [], [], ["allow"], "https://sign.example", /cannot use/],
    ["https://sign.example/portal", ["https://sign.example/*"], [], ["revoke"], "https://sign.example", /may use/],
    ["https://sign.example:8443/", ["https://sign.example/*"], [], ["allow"], "https://sign.example:8443", /cannot/],
    ["http://127.0.0.1:8765/page.html", [], [], ["allow"], "http://127.0.0.1:8765", /cannot/],
    ["http://[::1]:9000/", ["http://[::1]:9000/*"], [], ["revoke"], "http://[::1]:9000", /may use/],
    ["https://admin.example/", ["https://admin.example/*"], ["https://admin.example"], [], "https://admin.example", /administrator/],
    ["https://admin.example/", [], ["https://admin.example"], ["allow"], "https://admin.example", /cannot/],
    ["http://example.org/", [], [], [], "", /Only https/],
    ["chrome://extensions/", [], [], [], "", /Only https/],
    [undefined, [], [], [], "", /Only https/],
  ];
  for (const [url, granted, managed, offers, site, state] of cases) {
    const p = await panel({ url, granted, managed });
    assert.deepEqual(p.offers, offers, url);
    assert.equal(p.get("site").textContent, site, url);
    assert.match(p.get("state").textContent, state, url);
  }
});

test("allowing asks the browser within the click for the site's pattern; taking back removes it", async () => {
  const p = await panel({ url: "http://127.0.0.1:8765/page.html" });
  p.get("allow").click();
  assert.deepEqual(p.asked, [["request", ["http://127.0.0.1:8765/*"]]], "asked before the handler returned");

  const ff = await panel({ url: "http://127.0.0.1:8765/page.html", granted: ["http://127.0.0.1/*"], firefox: true });
  assert.deepEqual(ff.offers, ["revoke"], "where grants carry no port, the host's grant covers the page");
  ff.get("revoke").click();
  assert.deepEqual(ff.asked, [["remove", ["http://127.0.0.1/*"]]]);
});

test("the panel tells the user when no signing service answered, and what to do", async () => {
  const cases = [
    // what the background noted, whether the panel says it
    [{}, false],
    [{ noHostAnswered: false }, false],
    [{ noHostAnswered: true }, true],
  ];
  for (const [local, shown] of cases) {
    const p = await panel({ url: "https://sign.example/", local });
    assert.equal(p.get("host").hidden, !shown, JSON.stringify(local));
    if (shown) {
      assert.match(p.get("host").textContent, /not installed on this computer/);
      assert.match(p.get("host").textContent, /sandbox \(a Snap or Flatpak package\)/);
    }
  }
});
