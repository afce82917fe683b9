// One native-messaging port per page session: every page that the user allowed gets its own
// host process, so the challenge state and the document buffer last as long as the page.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST_NAME = "org.torvelhost.host";

// Errors of the add-on itself, outside the host's own codes.
const ERR_ORIGIN_NOT_ALLOWED = 1000;
const ERR_HOST_UNAVAILABLE = 1001;
const ERR_BAD_REQUEST = 1002;

async function allowedOrigins() {
  const { allowedOrigins: local = [] } = await api.storage.local.get("allowedOrigins");
  let managed = [];
  try {
    ({ allowedOrigins: managed = [] } = await api.storage.managed.get("allowedOrigins"));
  } catch {
    // No managed settings on this machine.
  }
  return new Set([...local, ...managed]);
}

function senderOrigin(sender) {
  if (sender.origin) return sender.origin;
  try {
    return new URL(sender.url).origin;
  } catch {
    return "";
  }
}

// The one member whose name starts with "req" names the request, as the host reads it.
function requestName(request) {
  if (!request || typeof request !== "object" || Array.isArray(request)) return null;
  return Object.keys(request).find((name) => name.startsWith("req")) ?? null;
}

// The generation of a reply: in the error reply at the top, else inside its one member.
function replyGeneration(reply) {
  if (!reply || typeof reply !== "object") return undefined;
  if ("err_code" in reply) return reply.generation;
  const inner = Object.values(reply)[0];
  return inner && typeof inner === "object" ? inner.generation : undefined;
}

// Puts the page's own generation back into a reply, or takes ours out if it sent none.
function restoreGeneration(reply, generation) {
  const target =
    "err_code" in reply ? reply : Object.values(reply).find((v) => v && typeof v === "object");
  if (!target || !("generation" in target)) return reply;
  if (generation === undefined) delete target.generation;
  else target.generation = generation;
  return reply;
}

class PageSession {
  constructor(pagePort, origin) {
    this.pagePort = pagePort;
    this.origin = origin;
    this.native = null;
    this.nextGeneration = 1;
    // Requests in the order sent: the host answers one at a time, in order.
    this.pending = [];
    // Page messages are handled strictly in the order they came, across the awaits in between.
    this.queue = Promise.resolve();
    pagePort.onMessage.addListener((message) => {
      this.queue = this.queue.then(() => this.onPageMessage(message));
    });
    pagePort.onDisconnect.addListener(() => this.close());
  }

  replyToPage(id, reply) {
    try {
      this.pagePort.postMessage({ torvelhost: "reply", id, reply });
    } catch {
      // The page went away.
    }
  }

  errorToPage(id, generation, code, message) {
    const reply = { err_code: code, err_msg: message };
    if (generation !== undefined) reply.generation = generation;
    this.replyToPage(id, reply);
  }

  async onPageMessage(message) {
    if (!message || message.torvelhost !== "request") return;
    const { id, request } = message;
    const name = requestName(request);
    const params = name && request[name] && typeof request[name] === "object" ? request[name] : null;
    const pageGeneration = params ? params.generation : undefined;
    if (!name) {
      this.errorToPage(id, undefined, ERR_BAD_REQUEST, "A request is an object with one req member");
      return;
    }
    if (!(await allowedOrigins()).has(this.origin)) {
      this.errorToPage(
        id,
        pageGeneration,
        ERR_ORIGIN_NOT_ALLOWED,
        `${this.origin} may not use the signing service: allow it in the add-on's options`,
      );
      return;
    }
    if (!this.native && !this.connectNative(id, pageGeneration)) return;
    const generation = this.nextGeneration++;
    const sent = { [name]: { ...(params ?? {}), generation } };
    this.pending.push({ id, generation, pageGeneration });
    this.native.postMessage(sent);
  }

  connectNative(id, pageGeneration) {
    try {
      this.native = api.runtime.connectNative(HOST_NAME);
    } catch (error) {
      this.errorToPage(id, pageGeneration, ERR_HOST_UNAVAILABLE, String(error));
      return false;
    }
    this.native.onMessage.addListener((reply) => this.onNativeReply(reply));
    this.native.onDisconnect.addListener((port) => {
      const reason = (port && port.error) || api.runtime.lastError;
      const text = reason && reason.message ? reason.message : "the signing service ended";
      this.failPending(`Signing service not available: ${text}`);
    });
    return true;
  }

  onNativeReply(reply) {
    const head = this.pending.shift();
    if (!head) return;
    const generation = replyGeneration(reply);
    if (generation !== undefined && generation !== head.generation) {
      // Out of step with the host: nothing further can be matched, so start afresh.
      this.pending.unshift(head);
      this.native.disconnect();
      this.failPending("The signing service answered out of order");
      return;
    }
    this.replyToPage(head.id, restoreGeneration(reply, head.pageGeneration));
  }

  failPending(text) {
    this.native = null;
    for (const { id, pageGeneration } of this.pending.splice(0)) {
      this.errorToPage(id, pageGeneration, ERR_HOST_UNAVAILABLE, text);
    }
  }

  close() {
    if (this.native) this.native.disconnect();
    this.native = null;
    this.pending = [];
  }
}

api.runtime.onConnect.addListener((port) => {
  if (port.name !== "torvelhost-page" || !port.sender || port.sender.frameId !== 0) {
    port.disconnect();
    return;
  }
  new PageSession(port, senderOrigin(port.sender));
});
