// The page's side of the benchmark: waits for the add-on, then either moves each size through it
// and posts the figures to the bench server (?sizes=16,64), or leaves the harness to drive it
// over the DevTools protocol: send() goes through the add-on, echoSend() only as far as the
// content script's world, where the harness puts a stand-in for the rest.
"use strict";

let nextId = 1;
const waiting = new Map();
let ready = false;

window.addEventListener("message", (event) => {
  if (event.source !== window || !event.data) return;
  if (event.data.torvelhost === "ready") ready = true;
  if (event.data.torvelhost !== "reply" && event.data.torvelhost !== "bench-echo-reply") return;
  waiting.get(event.data.id)?.(event.data.reply);
  waiting.delete(event.data.id);
});

function sendTagged(tag, request) {
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    window.postMessage({ torvelhost: tag, id, request }, location.origin);
  });
}

const send = (request) => sendTagged("request", request);
const echoSend = (request) => sendTagged("bench-echo", request);

async function transferAll(through, sizes) {
  const results = [];
  for (const size of sizes) {
    prepare(size);
    results.push(await transfer(through));
  }
  return results;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

(async () => {
  window.postMessage({ torvelhost: "hello" }, location.origin);
  for (let i = 0; i < 20 && !ready; i++) await sleep(100);
  if (!ready) {
    // Loaded before the add-on registered its content script: load again.
    location.reload();
    return;
  }
  const sizes = new URLSearchParams(location.search).get("sizes");
  if (!sizes) return;
  const results = await transferAll(send, sizes.split(",").map(Number));
  await fetch("/result", { method: "POST", body: JSON.stringify(results) });
  document.getElementById("log").textContent = JSON.stringify(results);
})();
