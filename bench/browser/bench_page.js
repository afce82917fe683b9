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

// The best time each way of `rounds` rounds for each size; the bytes checked in every round.
async function transferAll(through, sizes, rounds) {
  const results = [];
  for (const size of sizes) {
    await prepare(size);
    let best = null;
    for (let round = 0; round < rounds; round++) {
      const r = await transfer(through);
      best = best
        ? { ...best, up: Math.min(best.up, r.up), down: Math.min(best.down, r.down), same: best.same && r.same }
        : r;
    }
    results.push(best);
  }
  return results;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

(async () => {
  // The add-on serves a page that loaded before it could, without a reload.
  for (let i = 0; !ready; i++) {
    if (i % 10 === 0) window.postMessage({ torvelhost: "hello" }, location.origin);
    await sleep(100);
  }
  const params = new URLSearchParams(location.search);
  const sizes = params.get("sizes");
  if (!sizes) return;
  const results = await transferAll(send, sizes.split(",").map(Number), Number(params.get("rounds") ?? 1));
  await fetch("/result", { method: "POST", body: JSON.stringify(results) });
  document.getElementById("log").textContent = JSON.stringify(results);
})();
