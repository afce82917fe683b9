// One native-messaging port per page session: every page of an allowed origin gets its own host
// process, so the challenge state and the document buffer last as long as the page. The allowed
// origins are the host permissions the user granted and the administrator's managed list; the
// content script is registered for those origins only.
"use strict";

if (typeof normalizeOrigin === "undefined") importScripts("origins.js");

const api = globalThis.browser ?? globalThis.chrome;
const HOST_NAME = "org.torvelhost.host";
const PAGE_PORT_NAME = "torvelhost-page";
const CONTENT_SCRIPT_ID = "torvelhost-page";
// The add-on's own generations stay within the host's signed 32-bit integers.
const MAX_GENERATION = 2147483647;

// Errors of the add-on itself, outside the host's own codes.
const ERR_HOST_UNAVAILABLE = 1001;
const ERR_BAD_REQUEST = 1002;
const ERR_REQUEST_TOO_LARGE = 1003;
// The host ended, or could not be started, before it answered anything: it is not installed for
// this browser, or the browser runs in a sandbox that cannot start it.
const ERR_NO_HOST_ANSWERED = 1004;

// Granted origins are known once the browser's permissions were read; managed ones once the
// policy was read, which can take seconds after the browser starts.
let granted = new Set();
let managed = new Set();
const grantedLoaded = readGranted();
const managedLoaded = readManaged();
const sessions = new Set();

async function readGranted() {
  const { origins = [] } = await api.permissions.getAll();
  granted = normalizeOrigins(origins);
}

async function readManaged() {
  try {
    const { allowedOrigins = [] } = await api.storage.managed.get("allowedOrigins");
    managed = normalizeOrigins(allowedOrigins);
  } catch {
    // No managed settings on this machine.
    managed = new Set();
  }
}

function isAllowed(origin) {
  return grantCovers(granted, origin) || managed.has(origin);
}

async function isAllowedOnceKnown(origin) {
  await grantedLoaded;
  if (grantCovers(granted, origin)) return true;
  await managedLoaded;
  return isAllowed(origin);
}

// Registration follows the allowed origins; changes are applied one after the other. It starts
// from the granted origins alone and takes in the managed list when the policy has been read,
// which can take seconds after the browser starts. The registration outlives the browser's
// session, so after a restart it is in force before the first page loads.
let registration = Promise.resolve();
function syncContentScript() {
  registration = registration.then(updateContentScript).catch((error) => {
    console.error("Could not register the content script:", error);
  });
  return registration;
}

async function updateContentScript() {
  await grantedLoaded;
  const matches = [...new Set([...granted, ...managed].map(originPattern))].sort();
  const registered = await api.scripting.getRegisteredContentScripts({ ids: [CONTENT_SCRIPT_ID] });
  if (matches.length === 0) {
    if (registered.length) await api.scripting.unregisterContentScripts({ ids: [CONTENT_SCRIPT_ID] });
    return;
  }
  const script = { id: CONTENT_SCRIPT_ID, matches, js: ["content.js"], runAt: "document_start" };
  if (!registered.length) {
    await api.scripting.registerContentScripts([{ ...script, persistAcrossSessions: true }]);
  } else if (String(registered[0].matches) !== String(matches)) {
    await api.scripting.updateContentScripts([script]);
  }
}

// Pages that loaded before their origin was allowed, or before the registration was in force,
// get the content script now; it runs once per document however often it is injected.
async function serveOpenTabs() {
  await registration;
  const tabs = await api.tabs.query({});
  await Promise.all(
    tabs.map(async (tab) => {
      // Only pages whose origin the add-on may see have a url here.
      if (!tab.url || !isAllowed(senderOrigin({ url: tab.url }))) return;
      try {
        await api.scripting.executeScript({ target: { tabId: tab.id }, files: ["content.js"] });
      } catch {
        // A page that is closing or not loaded yet: its content script comes with the load.
      }
    }),
  );
}

// Registers what is known at once and serves the pages already open; the managed list is
// registered when it is in. (A managed origin is served only once granted, so no open page waits
// for the policy.)
async function takeUpAllowed() {
  syncContentScript();
  await serveOpenTabs();
  await managedLoaded;
  await syncContentScript();
}

// Sessions of origins that are no longer allowed end with their host.
function closeDisallowed() {
  for (const session of sessions) {
    if (!isAllowed(session.origin)) session.end();
  }
}

async function onPermissionsChanged() {
  await readGranted();
  closeDisallowed();
  syncContentScript();
  await serveOpenTabs();
}

async function onStorageChanged(changes, area) {
  if (area !== "managed") return;
  await readManaged();
  closeDisallowed();
  syncContentScript();
  await serveOpenTabs();
}

function senderOrigin(sender) {
  try {
    return new URL(sender.origin ?? sender.url).origin;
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

function noHostText(reason) {
  return (
    `No signing service answered (${reason}): it is not installed for this browser, ` +
    "or the browser runs in a sandbox (Snap, Flatpak) that cannot start it"
  );
}

// Written only when it changes, so that a session's replies cost no storage writes.
let hostAnsweredNoted;
function noteHostAnswered(answered) {
  if (hostAnsweredNoted === answered) return;
  hostAnsweredNoted = answered;
  api.storage.local.set({ [NO_HOST_ANSWERED_KEY]: !answered }).catch((error) => {
    console.error("Could not note whether a signing service answered:", error);
  });
}

class PageSession {
  constructor(pagePort, origin) {
    this.pagePort = pagePort;
    this.origin = origin;
    this.native = null;
    // Whether the present host has answered: until then its end means no host answered.
    this.answered = false;
    this.nextGeneration = 1;
    // Requests in the order sent: the host answers one at a time, in order.
    this.pending = [];
    pagePort.onMessage.addListener((message) => this.onPageMessage(message));
    pagePort.onDisconnect.addListener(() => this.close());
    sessions.add(this);
    pagePort.postMessage({ torvelhost: "ready" });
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

  // Handled at once, without waiting on anything, so that a page may send its pieces one after
  // the other without waiting for each reply.
  onPageMessage(message) {
    if (!message || message.torvelhost !== "request") return;
    const { id, request } = message;
    const name = requestName(request);
    const params = name && request[name] && typeof request[name] === "object" ? request[name] : null;
    const pageGeneration = params ? params.generation : undefined;
    if (!name) {
      this.errorToPage(id, undefined, ERR_BAD_REQUEST, "A request is an object with one req member");
      return;
    }
    const generation = this.nextGeneration;
    const sent = { [name]: { ...(params ?? {}), generation } };
    const size = jsonSize(sent);
    if (size > HOST_REQUEST_LIMIT) {
      this.errorToPage(
        id,
        pageGeneration,
        ERR_REQUEST_TOO_LARGE,
        `The request is ${size} bytes as the signing service reads it; ` +
          `the limit is ${HOST_REQUEST_LIMIT} bytes`,
      );
      return;
    }
    if (!this.native && !this.connectNative(id, pageGeneration)) return;
    this.nextGeneration = generation === MAX_GENERATION ? 1 : generation + 1;
    this.pending.push({ id, generation, pageGeneration });
    this.native.postMessage(sent);
  }

  connectNative(id, pageGeneration) {
    this.answered = false;
    try {
      this.native = api.runtime.connectNative(HOST_NAME);
    } catch (error) {
      noteHostAnswered(false);
      this.errorToPage(id, pageGeneration, ERR_NO_HOST_ANSWERED, noHostText(String(error)));
      return false;
    }
    this.native.onMessage.addListener((reply) => this.onNativeReply(reply));
    this.native.onDisconnect.addListener((port) => {
      const reason = (port && port.error) || api.runtime.lastError;
      const text = reason && reason.message ? reason.message : "the signing service ended";
      if (this.answered) {
        this.failPending(`Signing service not available: ${text}`);
      } else {
        noteHostAnswered(false);
        this.failPending(noHostText(text), ERR_NO_HOST_ANSWERED);
      }
    });
    return true;
  }

  onNativeReply(reply) {
    if (!this.answered) {
      this.answered = true;
      noteHostAnswered(true);
    }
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

  failPending(text, code = ERR_HOST_UNAVAILABLE) {
    this.native = null;
    for (const { id, pageGeneration } of this.pending.splice(0)) {
      this.errorToPage(id, pageGeneration, code, text);
    }
  }

  close() {
    sessions.delete(this);
    if (this.native) this.native.disconnect();
    this.native = null;
    this.pending = [];
  }

  // The origin lost its permission: the page's host and its connection end.
  end() {
    this.close();
    this.pagePort.disconnect();
  }
}

// Only top-level pages of allowed origins are served; anything else is dropped without a word.
async function onConnect(port) {
  if (port.name !== PAGE_PORT_NAME || !port.sender || port.sender.frameId !== 0) {
    port.disconnect();
    return;
  }
  const origin = senderOrigin(port.sender);
  let open = true;
  port.onDisconnect.addListener(() => {
    open = false;
  });
  if (!(await isAllowedOnceKnown(origin))) {
    port.disconnect();
    return;
  }
  if (open) new PageSession(port, origin);
}

api.runtime.onConnect.addListener(onConnect);
api.permissions.onAdded.addListener(onPermissionsChanged);
api.permissions.onRemoved.addListener(onPermissionsChanged);
api.storage.onChanged.addListener(onStorageChanged);
// The browser wakes the background when it starts and when the add-on is installed or updated:
// then the registration is brought in step with a grant made while the add-on was not running,
// and the pages the browser opened at once (restored, or given on its command line) are served.
api.runtime.onStartup.addListener(takeUpAllowed);
api.runtime.onInstalled.addListener(takeUpAllowed);
