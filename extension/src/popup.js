// The toolbar button's panel: allows the site of the tab the user is on, or takes it back. The
// browser's own prompt decides on a grant; until then the site learns nothing of the add-on.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const element = (id) => document.getElementById(id);

// What the panel offers for a tab's address, given the granted and the managed origins.
function siteChoice(url, granted, managed) {
  const origin = normalizeOrigin(url ?? "");
  if (!origin) return { offer: "none", origin: null };
  if (!grantCovers(granted, origin)) return { offer: "allow", origin };
  return { offer: managed.has(origin) ? "none" : "revoke", origin };
}

// The messages (_locales) of each state.
const STATE_MESSAGE = {
  allow: "stateAllow",
  revoke: "stateRevoke",
  managed: "stateManaged",
  unsupported: "stateUnsupported",
};

function show(choice, managed) {
  element("site").textContent = choice.origin ?? "";
  element("allow").hidden = choice.offer !== "allow";
  element("revoke").hidden = choice.offer !== "revoke";
  let state = choice.offer === "none" ? "unsupported" : choice.offer;
  if (choice.origin && managed.has(choice.origin) && choice.offer === "none") state = "managed";
  element("state").textContent = api.i18n.getMessage(STATE_MESSAGE[state]);
}

// Tells when the last signing service the add-on started answered nothing (background.js).
async function showHostState() {
  const { [NO_HOST_ANSWERED_KEY]: noHostAnswered = false } =
    await api.storage.local.get(NO_HOST_ANSWERED_KEY);
  element("host").textContent = noHostAnswered ? api.i18n.getMessage("noHost") : "";
  element("host").hidden = !noHostAnswered;
}

let current = { offer: "none", origin: null };

// The panel belongs to the tab it was opened over: the browser shows the add-on that tab's
// address when the user opens the panel from its button, and it is read then, once.
const tabUrl = api.tabs.query({ active: true, currentWindow: true }).then(([tab]) => tab?.url);

async function render() {
  const [url, { granted, managed }] = await Promise.all([tabUrl, allowedOrigins(api)]);
  current = siteChoice(url, granted, managed);
  show(current, managed);
}

// Both ask at once in the click's handler: browsers prompt only while handling the user's click.
element("allow").addEventListener("click", () => {
  const { origin } = current;
  api.permissions.request({ origins: [originPattern(origin)] }).then(
    (allowed) => {
      element("status").textContent = allowed ? "" : api.i18n.getMessage("notAllowed");
      return render();
    },
    (error) => {
      element("status").textContent = api.i18n.getMessage("couldNotAllow", [origin, error.message]);
    },
  );
});

element("revoke").addEventListener("click", () => {
  api.permissions.remove({ origins: [originPattern(current.origin)] }).then(render);
});

element("options").addEventListener("click", (event) => {
  event.preventDefault();
  api.runtime.openOptionsPage();
  window.close();
});

render();
showHostState();
