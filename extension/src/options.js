"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const LOOPBACK = new Set(["localhost", "127.0.0.1", "[::1]"]);

// The origin of an address the user typed: https, or http on this machine only.
function parseOrigin(text) {
  let url;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol === "https:") return url.origin;
  if (url.protocol === "http:" && LOOPBACK.has(url.hostname)) return url.origin;
  return null;
}

async function stored() {
  const { allowedOrigins = [] } = await api.storage.local.get("allowedOrigins");
  return allowedOrigins;
}

async function managed() {
  try {
    const { allowedOrigins = [] } = await api.storage.managed.get("allowedOrigins");
    return allowedOrigins;
  } catch {
    return [];
  }
}

async function render() {
  const list = document.getElementById("origins");
  list.replaceChildren();
  for (const origin of await stored()) {
    const item = document.createElement("li");
    item.textContent = origin;
    const remove = document.createElement("button");
    remove.textContent = "Remove";
    remove.addEventListener("click", async () => {
      const origins = (await stored()).filter((o) => o !== origin);
      await api.storage.local.set({ allowedOrigins: origins });
      await render();
    });
    item.append(remove);
    list.append(item);
  }
  const fixed = await managed();
  for (const origin of fixed) {
    const item = document.createElement("li");
    item.textContent = `${origin} (set by your administrator)`;
    list.append(item);
  }
  document.getElementById("managed-note").hidden = fixed.length === 0;
}

document.getElementById("add-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const input = document.getElementById("origin");
  const status = document.getElementById("status");
  const origin = parseOrigin(input.value);
  if (!origin) {
    status.textContent = "Enter an https address, or an http address on this computer.";
    return;
  }
  const origins = await stored();
  if (!origins.includes(origin)) {
    origins.push(origin);
    await api.storage.local.set({ allowedOrigins: origins });
  }
  input.value = "";
  status.textContent = `Allowed ${origin}`;
  await render();
});

render();
