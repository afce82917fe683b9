// Relays requests between the page and the add-on's background over one port that lives as long
// as the page. The page posts {torvelhost: "request", id, request} to its own window and gets
// {torvelhost: "reply", id, reply} back; the background decides whether the page may ask.
"use strict";

(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  const origin = window.location.origin;
  let port = null;

  function post(message) {
    window.postMessage(message, origin);
  }

  function connect() {
    port = api.runtime.connect({ name: "torvelhost-page" });
    port.onMessage.addListener((message) => {
      if (message && message.torvelhost === "reply") post(message);
    });
    port.onDisconnect.addListener(() => {
      port = null;
    });
  }

  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== origin) return;
    const message = event.data;
    if (!message || message.torvelhost !== "request") return;
    if (!port) connect();
    port.postMessage({ torvelhost: "request", id: message.id, request: message.request });
  });

  post({ torvelhost: "ready" });
})();
