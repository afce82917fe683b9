// Relays requests between the page and the add-on's background over one port that lives as long
// as the page. It stays silent until the background has accepted the page's origin: then it
// posts {torvelhost: "ready"}, again whenever the page posts {torvelhost: "hello"}, and relays
// {torvelhost: "request", id, request} from the page as {torvelhost: "reply", id, reply}.
// The add-on may inject it into a page that already has it (registered, and injected into the
// tabs open at a start or a grant): it runs once per document.
"use strict";

(() => {
  const RUNNING = Symbol.for("torvelhost content script");
  if (globalThis[RUNNING]) return;
  globalThis[RUNNING] = true;
  const api = globalThis.browser ?? globalThis.chrome;
  const origin = window.location.origin;
  const PAGE_PORT_NAME = "torvelhost-page";
  const ERR_HOST_UNAVAILABLE = 1001;

  let port = null;
  let accepted = false;
  // Requests that came while the port was being opened, sent once the background accepts.
  const queued = [];
  // Requests sent on the current port and not answered yet.
  const waiting = new Set();

  function post(message) {
    window.postMessage(message, origin);
  }

  function send(message) {
    waiting.add(message.id);
    port.postMessage({ torvelhost: "request", id: message.id, request: message.request });
  }

  function connect() {
    accepted = false;
    port = api.runtime.connect({ name: PAGE_PORT_NAME });
    port.onMessage.addListener((message) => {
      if (message?.torvelhost === "ready") {
        accepted = true;
        post({ torvelhost: "ready" });
        for (const request of queued.splice(0)) send(request);
      } else if (message?.torvelhost === "reply") {
        waiting.delete(message.id);
        post(message);
      }
    });
    port.onDisconnect.addListener(() => {
      const wasAccepted = accepted;
      port = null;
      accepted = false;
      if (!wasAccepted) {
        // Not accepted: this page learns nothing, and nothing more is sent from it.
        queued.length = 0;
        window.removeEventListener("message", onPageMessage);
        return;
      }
      // The background ended or was reloaded: no reply will come for what was sent.
      for (const id of waiting) {
        post({
          torvelhost: "reply",
          id,
          reply: { err_code: ERR_HOST_UNAVAILABLE, err_msg: "The signing add-on's connection ended" },
        });
      }
      waiting.clear();
    });
  }

  function onPageMessage(event) {
    if (event.source !== window || event.origin !== origin) return;
    const message = event.data;
    if (message?.torvelhost === "hello") {
      if (accepted) post({ torvelhost: "ready" });
      return;
    }
    if (message?.torvelhost !== "request") return;
    if (!port) connect();
    if (accepted) send(message);
    else queued.push(message);
  }

  window.addEventListener("message", onPageMessage);
  connect();
})();
