// Relays requests between the page and the add-on's background over one port that lives as long
// as the page. The page posts {torvelhost: "request", id, request} to its own window and gets
// {torvelhost: "reply", id, reply} back; the background decides whether the page may ask.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const origin = window.location.origin;
  let port = null;
  // Requests sent on the current port and not answered yet.
  const waiting = new Set();

  function post(message) {
    window.postMessage(message, origin);
  }

  function connect() {
    port = api.runtime.connect({ name: "torvelhost-page" });
    port.onMessage.addListener((message) => {
      if (!message || message.torvelhost !== "reply") return;
      waiting.delete(message.id);
      post(message);
    });
    // The add-on was reloaded or its background ended: no reply will come for what was sent.
    port.onDisconnect.addListener(() => {
      port = null;
      for (const id of waiting) {
        post({
          torvelhost: "reply",
          id,
          reply: { err_code: 1001, err_msg: "The signing add-on's connection ended" },
        });
      }
      waiting.clear();
    });
  }

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const message = event.data;
    if (!message || message.torvelhost !== "request") return;
    if (!port) connect();
    waiting.add(message.id);
    port.postMessage({ torvelhost: "request", id: message.id, request: message.request });
  });

  post({ torvelhost: "ready" });
})();
