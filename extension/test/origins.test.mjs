// Origin normalisation as the options page, the policy and the granted patterns share it, and
// the request size the background checks against the host's limit.
import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";
import { source } from "./fake_browser.mjs";

const context = vm.createContext({ URL, TextEncoder });
vm.runInContext(source("origins.js"), context);
const { normalizeOrigin, jsonSize } = context;

test("origins keep scheme, host and port, and nothing the add-on never serves", () => {
  const cases = [
    ["https://Sign.Example.org/some/path?q#f", "https://sign.example.org"],
    ["https://example.org:443/", "https://example.org"],
    ["https://example.org:8443", "https://example.org:8443"],
    ["  https://example.org/*", "https://example.org"],
    ["http://localhost:8765/page.html", "http://localhost:8765"],
    ["http://127.0.0.1:80/", "http://127.0.0.1"],
    ["http://[0:0:0:0:0:0:0:1]:9000", "http://[::1]:9000"],
    ["http://[::1]/*", "http://[::1]"],
    ["https://bücher.example", "https://xn--bcher-kva.example"],
    ["http://example.org", null],
    ["http://127.0.0.2", null],
    ["ftp://example.org", null],
    ["https://*.example.org/*", null],
    ["https://user:pw@example.org", null],
    ["file:///etc/passwd", null],
    ["example.org", null],
    ["", null],
    [42, null],
  ];
  for (const [text, origin] of cases) assert.equal(normalizeOrigin(text), origin, String(text));
});

test("the size of a request is the UTF-8 length of the JSON text the browser writes", () => {
  const values = [
    { reqAppendBuffer: { generation: 12, data: "QUJD".repeat(1000) } },
    { reqLogin: { pin: 'a"b\\c\n\u0001', generation: -3 } },
    { reqSign: { filename: "Päivää €💡.pdf", digest: "", extra: [1, null, true, undefined, 2.5e-7] } },
    { reqX: { skipped: undefined, nested: { deep: [{}, []] }, big: 1e21, nan: NaN } },
    { reqLone: { text: "\ud800 alone" } },
  ];
  for (const value of values) {
    assert.equal(jsonSize(value), Buffer.byteLength(JSON.stringify(value)), JSON.stringify(value).slice(0, 60));
  }
});
