// Runs a session through the add-on and the host, then posts every reply to the test server.
"use strict";

// Tests name the mode and the PIN in the address; a person types the PIN and starts the session.
const params = new URLSearchParams(location.search);
let mode = params.get("mode");
let pin = params.get("pin") ?? "";
const name = params.get("name") ?? mode;
const started = performance.now();
const steps = [];
// Everything the add-on said to this page.
const heard = [];
let nextId = 1;
const waiting = new Map();
// The largest piece of a document whose reqAppendBuffer stays within the host's limit.
const PIECE_BYTES = 786384;
const READ_WINDOW = 524288;
// Small pieces, so that even a small PDF goes to the host in several.
const PDF_PIECE_BYTES = 256;
const HOST_REQUEST_LIMIT = 1048576;

function log(text) {
  console.log(`page ${name}: ${text}`);
  document.getElementById("log").textContent += text + "\n";
}

window.addEventListener("message", (event) => {
  if (event.source !== window || !event.data || !event.data.torvelhost) return;
  if (!["request", "hello"].includes(event.data.torvelhost)) heard.push(event.data.torvelhost);
  if (event.data.torvelhost !== "reply") return;
  const resolve = waiting.get(event.data.id);
  if (resolve) {
    waiting.delete(event.data.id);
    resolve(event.data.reply);
  }
});

function send(request) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, resolve);
    setTimeout(() => reject(new Error(`no reply to ${JSON.stringify(request).slice(0, 80)}`)), 60000);
    window.postMessage({ torvelhost: "request", id, request }, location.origin);
  });
}

// Sends a request and keeps its reply; bulky texts are kept as their length only.
let firstReplyMs;
let readyMs;

async function step(name, request) {
  const reply = await send(request);
  firstReplyMs ??= Math.round(performance.now() - started);
  const kept = JSON.parse(
    JSON.stringify(reply, (key, value) =>
      typeof value === "string" && value.length > 4096 ? `<${value.length} characters>` : value,
    ),
  );
  steps.push({ name, reply: kept });
  log(`${name}: ${JSON.stringify(kept).slice(0, 200)}`);
  return reply;
}

function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

async function sha256(bytes) {
  return new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
}

async function answerChallenge(challenge) {
  const response = await fetch("/answer", { method: "POST", body: challenge });
  if (!response.ok) throw new Error(`the challenge service answered ${response.status}`);
  return (await response.text()).trim();
}

async function session(result) {
  await step("nativeVersion", { reqNativeVersion: { generation: 7 } });
  await step("version", { reqVersion: { generation: 8 } });
  const challenge = await step("getChallenge", { reqGetChallenge: { generation: 9 } });
  const answer = await answerChallenge(challenge.replGetChallenge.challenge);
  await step("verifyChallenge", { reqVerifyChallenge: { generation: 10, encryptedChallenge: answer } });
  await step("login", { reqLogin: { generation: 11, pin } });
  await step("getCert", { reqGetCert: { generation: 12 } });

  const doc = new Uint8Array(await (await fetch("/document.bin")).arrayBuffer());
  await step("clearBuffer", { reqClearBuffer: { generation: 13 } });
  // Every piece is sent at once; the replies come in order.
  const appends = [];
  for (let offset = 0; offset < doc.length; offset += PIECE_BYTES) {
    const data = toBase64(doc.subarray(offset, offset + PIECE_BYTES));
    appends.push(send({ reqAppendBuffer: { generation: 14, data } }));
  }
  let appended = 0;
  for (const reply of await Promise.all(appends)) {
    if (reply.replAppendBuffer) appended++;
    else steps.push({ name: "appendBuffer", reply });
  }
  result.appendedPieces = appended;
  result.pieces = appends.length;
  await step("tooLarge", {
    reqAppendBuffer: { generation: 19, data: "A".repeat(HOST_REQUEST_LIMIT) },
  });
  await step("bufferSize", { reqBufferSize: { generation: 15 } });

  const windowSize = READ_WINDOW;
  const back = new Uint8Array(doc.length);
  let read = 0;
  while (read < doc.length) {
    const reply = await send({ reqReadBuffer: { generation: 16, offset: read, size: windowSize } });
    if (!reply.replReadBuffer) {
      steps.push({ name: "readBuffer", reply });
      break;
    }
    const bytes = fromBase64(reply.replReadBuffer.data);
    back.set(bytes, read);
    read += bytes.length;
  }
  result.readBack = read;
  result.readBackEqual = read === doc.length && back.every((b, i) => b === doc[i]);
  await step("readPastEnd", { reqReadBuffer: { generation: 17, offset: doc.length, size: 1 } });

  const digest = await sha256(back);
  result.digest = toBase64(digest);
  await step("sign", { reqSign: { generation: 18, digest: result.digest, filename: "document.bin" } });
}

// A PDF appended in pieces, signed in the host's dialog, and read back whole.
async function signPdf(result) {
  const doc = new Uint8Array(await (await fetch("/document.bin")).arrayBuffer());
  await step("clearBuffer", { reqClearBuffer: { generation: 21 } });
  const appends = [];
  for (let offset = 0; offset < doc.length; offset += PDF_PIECE_BYTES) {
    const data = toBase64(doc.subarray(offset, offset + PDF_PIECE_BYTES));
    appends.push(send({ reqAppendBuffer: { generation: 22, data } }));
  }
  result.pieces = appends.length;
  result.appendedPieces = (await Promise.all(appends)).filter((r) => r.replAppendBuffer).length;
  await step("interactiveSign", { reqInteractiveSign: { generation: 23 } });
  const size = await step("bufferSize", { reqBufferSize: { generation: 24 } });
  const back = new Uint8Array(size.replBufferSize?.size ?? 0);
  let read = 0;
  while (read < back.length) {
    const request = { reqReadBuffer: { generation: 25, offset: read, size: READ_WINDOW } };
    const reply = await send(request);
    const bytes = reply.replReadBuffer ? fromBase64(reply.replReadBuffer.data) : new Uint8Array();
    if (bytes.length === 0) {
      steps.push({ name: "readBuffer", reply });
      break;
    }
    back.set(bytes, read);
    read += bytes.length;
  }
  result.signed = toBase64(back.subarray(0, read));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const never = () => new Promise(() => {});

// A served page hears "ready" without loading again: the add-on serves pages that were open
// before it could (at a start of the browser, or before their site was allowed). The page says
// hello now and then until the add-on answers; then it tells the test server, which lets the
// other pages start.
async function waitForAddon() {
  for (let i = 0; !heard.includes("ready"); i++) {
    if (i === 1200) throw new Error("the add-on never answered hello");
    if (i % 10 === 0) window.postMessage({ torvelhost: "hello" }, location.origin);
    await sleep(100);
  }
  readyMs = Math.round(performance.now() - started);
  await fetch("/addon-ready", { method: "POST" });
}

async function afterAddonReady() {
  if (sessionStorage.getItem("reloaded")) return;
  while (!(await (await fetch("/addon-ready")).json())) await sleep(200);
  sessionStorage.setItem("reloaded", "1");
  location.reload();
  await never();
}

// A page the add-on does not serve: it says hello, asks, and waits for anything at all.
async function silent(result) {
  await afterAddonReady();
  window.postMessage({ torvelhost: "hello" }, location.origin);
  window.postMessage(
    { torvelhost: "request", id: nextId++, request: { reqNativeVersion: { generation: 1 } } },
    location.origin,
  );
  await new Promise((resolve) => setTimeout(resolve, 3000));
  result.heard = heard;
}

async function run() {
  const result = { mode, name, origin: location.origin };
  await fetch(`/loaded?name=${encodeURIComponent(name)}`, { method: "POST" });
  const frame = params.get("frame");
  if (frame) {
    const element = document.createElement("iframe");
    element.src = frame;
    document.body.append(element);
  }
  try {
    if (mode === "silent") {
      await silent(result);
    } else if (mode === "session") {
      await waitForAddon();
      await session(result);
    } else if (mode === "pdf") {
      await waitForAddon();
      await signPdf(result);
    } else {
      await waitForAddon();
      await step("nativeVersion", { reqNativeVersion: { generation: 7 } });
      await step("getChallenge", { reqGetChallenge: { generation: 9 } });
    }
  } catch (error) {
    result.error = String(error);
  }
  result.firstReplyMs = firstReplyMs;
  result.readyMs = readyMs;
  // How this document came to be: "navigate", or "reload" when it was loaded again.
  result.loaded = performance.getEntriesByType("navigation")[0]?.type;
  result.steps = steps;
  await fetch(`/result?name=${encodeURIComponent(name)}`, {
    method: "POST",
    body: JSON.stringify(result),
  });
  log("done");
}

// The add-on's content script runs before this page's scripts, so it already listens.
if (mode) {
  document.getElementById("start").hidden = true;
  run();
} else {
  document.getElementById("start").addEventListener("submit", (event) => {
    event.preventDefault();
    mode = "session";
    pin = document.getElementById("pin").value;
    steps.length = 0;
    run();
  });
}
