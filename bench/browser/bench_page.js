// The page's side of the benchmark: waits for the add-on, moves each size through it and posts
// the figures to the bench server.
"use strict";

let nextId = 1;
const waiting = new Map();
let ready = false;

window.addEventListener("message", (event) => {
  if (event.source !== window || !event.data) return;
  if (event.data.torvelhost === "ready") ready = true;
  if (event.data.torvelhost !== "reply") return;
  waiting.get(event.data.id)?.(event.data.reply);
  waiting.delete(event.data.id);
});

function send(request) {
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    window.postMessage({ torvelhost: "request", id, request }, location.origin);
  });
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
  const sizes = new URLSearchParams(location.search).get("sizes").split(",").map(Number);
  const results = [];
  for (const size of sizes) results.push(await transfer(send, size));
  await fetch("/result", { method: "POST", body: JSON.stringify(results) });
  document.getElementById("log").textContent = JSON.stringify(results);
})();
