// Origins as the add-on keeps them (scheme, host and port; the default port dropped; IPv6 in
// brackets), the match patterns the browser grants and injects by, the size of a request as
// the host reads it, and what the background tells the toolbar panel through local storage.
"use strict";

// True in local storage when the last host the add-on started ended before it answered.
const NO_HOST_ANSWERED_KEY = "noHostAnswered";

// http is served on this machine only; every other site must use https.
const LOOPBACK_HOSTS = new Set(["localhost", "127.0.0.1", "[::1]"]);

// The longest JSON text the host reads as one request.
const HOST_REQUEST_LIMIT = 1048576;

// The origin of an address or of a granted pattern, or null for one the add-on never serves.
function normalizeOrigin(text) {
  if (typeof text !== "string") return null;
  let url;
  try {
    url = new URL(text.trim().replace(/\/\*$/, "/"));
  } catch {
    return null;
  }
  if (url.username || url.password || url.hostname.includes("*")) return null;
  const served =
    url.protocol === "https:" || (url.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname));
  return served && url.hostname ? url.origin : null;
}

// Firefox's match patterns carry no port: there a pattern, and so a grant, covers every port of
// its host. Chromium's carry the port and match it.
const PATTERNS_CARRY_PORTS = typeof globalThis.browser?.runtime?.getBrowserInfo !== "function";

function withoutPort(origin) {
  const url = new URL(origin);
  return `${url.protocol}//${url.hostname}`;
}

// The pattern that matches the pages of one origin: of its host, where patterns carry no port.
function originPattern(origin) {
  return `${PATTERNS_CARRY_PORTS ? origin : withoutPort(origin)}/*`;
}

// Whether a set of granted origins, as read from the browser's patterns, covers an origin.
function grantCovers(granted, origin) {
  return granted.has(origin) || (!PATTERNS_CARRY_PORTS && granted.has(withoutPort(origin)));
}

// The distinct origins of a list of addresses or patterns; entries the add-on never serves are left out.
function normalizeOrigins(list) {
  const origins = new Set();
  for (const entry of Array.isArray(list) ? list : []) {
    const origin = normalizeOrigin(entry);
    if (origin) origins.add(origin);
  }
  return origins;
}

// The origins the user granted, and the administrator's managed list (empty where there is none).
async function allowedOrigins(api) {
  const read = async () => {
    try {
      const { allowedOrigins = [] } = await api.storage.managed.get("allowedOrigins");
      return normalizeOrigins(allowedOrigins);
    } catch {
      return new Set();
    }
  };
  const [{ origins = [] }, managed] = await Promise.all([api.permissions.getAll(), read()]);
  return { granted: normalizeOrigins(origins), managed };
}

// Strings that JSON writes as they are: printable ASCII without quote or backslash.
const PLAIN_JSON_TEXT = /^[\x20\x21\x23-\x5b\x5d-\x7e]*$/;
const utf8 = new TextEncoder();

// Bytes of the JSON text the browser writes for a value, without copying its long strings when
// they are plain ASCII, as base64 is.
function jsonSize(value) {
  if (typeof value === "string") {
    return PLAIN_JSON_TEXT.test(value)
      ? value.length + 2
      : utf8.encode(JSON.stringify(value)).length;
  }
  if (Array.isArray(value)) {
    let size = 2 + Math.max(0, value.length - 1);
    for (const item of value) {
      size += item === undefined || typeof item === "function" ? 4 : jsonSize(item);
    }
    return size;
  }
  if (value && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
    let size = 2;
    let members = 0;
    for (const [key, item] of Object.entries(value)) {
      if (item === undefined || typeof item === "function") continue;
      size += jsonSize(key) + 1 + jsonSize(item);
      members++;
    }
    return size + Math.max(0, members - 1);
  }
  const text = JSON.stringify(value);
  return text === undefined ? 0 : utf8.encode(text).length;
}
