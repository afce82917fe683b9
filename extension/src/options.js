// The options page: allowing a site asks the browser for the host permission of that one origin,
// so the browser's own consent prompt decides, and removing it gives the permission back.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const statusLine = document.getElementById("status");

// Must run inside the click's handler, before anything is awaited: browsers ask only then.
async function allow(origin) {
  let allowed = false;
  try {
    allowed = await api.permissions.request({ origins: [originPattern(origin)] });
  } catch (error) {
    statusLine.textContent = api.i18n.getMessage("couldNotAllow", [origin, error.message]);
    return;
  }
  statusLine.textContent = api.i18n.getMessage(allowed ? "allowedOrigin" : "originNotAllowed", [origin]);
}

function button(text, onClick) {
  const element = document.createElement("button");
  element.textContent = text;
  element.addEventListener("click", onClick);
  return element;
}

async function render() {
  const { granted, managed } = await allowedOrigins(api);
  const list = document.getElementById("origins");
  list.replaceChildren();
  for (const origin of [...granted].sort()) {
    if (managed.has(origin)) continue;
    const item = document.createElement("li");
    item.textContent = origin;
    item.append(
      button(api.i18n.getMessage("remove"), async () => {
        await api.permissions.remove({ origins: [originPattern(origin)] });
        statusLine.textContent = api.i18n.getMessage("removedOrigin", [origin]);
      }),
    );
    list.append(item);
  }
  for (const origin of [...managed].sort()) {
    const item = document.createElement("li");
    item.dataset.origin = origin;
    if (grantCovers(granted, origin)) {
      item.textContent = api.i18n.getMessage("setByAdministrator", [origin]);
    } else {
      item.textContent = api.i18n.getMessage("setByAdministratorOff", [origin]);
      item.append(button(api.i18n.getMessage("turnOn"), () => allow(origin)));
    }
    list.append(item);
  }
  document.getElementById("managed-note").hidden = managed.size === 0;
}

document.getElementById("add-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const input = document.getElementById("origin");
  const origin = normalizeOrigin(input.value);
  if (!origin) {
    statusLine.textContent = api.i18n.getMessage("enterAddress");
    return;
  }
  input.value = "";
  allow(origin);
});

api.permissions.onAdded.addListener(render);
api.permissions.onRemoved.addListener(render);
api.storage.onChanged.addListener((changes, area) => {
  if (area === "managed") render();
});
render();
