// A scripted browser API for the add-on's scripts: events that tests fire, ports that record
// what was posted, and the permissions, policy and content-script registry the background uses.
import { readFileSync } from "node:fs";
import vm from "node:vm";

export function event() {
  const listeners = [];
  return {
    addListener: (f) => listeners.push(f),
    removeListener: (f) => listeners.splice(listeners.indexOf(f) >>> 0, 1),
    fire: (...args) => listeners.forEach((f) => f(...args)),
  };
}

export function port(name, sender) {
  const p = {
    name,
    sender,
    sent: [],
    disconnected: false,
    onMessage: event(),
    onDisconnect: event(),
    postMessage: (m) => p.sent.push(structuredClone(m)),
    disconnect: () => {
      p.disconnected = true;
    },
  };
  return p;
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

export function source(name) {
  return readFileSync(new URL(`../src/${name}`, import.meta.url), "utf8");
}

// Loads origins.js and background.js as the browser does, with granted host patterns and a
// managed list (undefined: no policy on this machine), and the tabs open (their addresses; the
// browser shows an add-on only those of origins it holds a permission for).
// With firefox set the API is the one of Firefox, whose match patterns carry no port.
// With slowPolicy set the policy is read only when the test calls policyArrives().
export function background({
  granted = ["https://sign.example/*"],
  managed,
  firefox = false,
  tabs = [],
  slowPolicy = false,
} = {}) {
  const onConnect = event();
  const natives = [];
  const state = {
    granted: [...granted],
    managed,
    scripts: new Map(),
    tabs: [...tabs],
    injected: [],
    local: {},
    nativeFails: false,
  };
  let policyArrives = () => {};
  const policyRead = slowPolicy ? new Promise((resolve) => (policyArrives = resolve)) : null;
  const api = {
    runtime: {
      onConnect,
      onStartup: event(),
      onInstalled: event(),
      connectNative: () => {
        if (state.nativeFails) throw new Error("Native messaging is not available");
        const native = port("native");
        natives.push(native);
        return native;
      },
      lastError: undefined,
    },
    permissions: {
      getAll: async () => ({ origins: [...state.granted], permissions: [] }),
      onAdded: event(),
      onRemoved: event(),
    },
    storage: {
      managed: {
        get: async () => {
          await policyRead;
          if (state.managed === undefined) throw new Error("Managed storage manifest not found");
          return { allowedOrigins: state.managed };
        },
      },
      local: {
        get: async (key) => (key in state.local ? { [key]: state.local[key] } : {}),
        set: async (items) => Object.assign(state.local, structuredClone(items)),
      },
      onChanged: event(),
    },
    scripting: {
      getRegisteredContentScripts: async ({ ids }) =>
        ids.filter((id) => state.scripts.has(id)).map((id) => state.scripts.get(id)),
      registerContentScripts: async (scripts) => {
        for (const s of scripts) {
          if (state.scripts.has(s.id)) throw new Error(`Duplicate script id ${s.id}`);
          state.scripts.set(s.id, structuredClone(s));
        }
      },
      updateContentScripts: async (scripts) => {
        for (const s of scripts) state.scripts.set(s.id, { ...state.scripts.get(s.id), ...structuredClone(s) });
      },
      unregisterContentScripts: async ({ ids }) => ids.forEach((id) => state.scripts.delete(id)),
      executeScript: async ({ target, files }) => {
        state.injected.push([state.tabs[target.tabId], ...files]);
      },
    },
    tabs: {
      query: async () =>
        state.tabs.map((url, id) => {
          const visible = state.granted.some((p) => url.startsWith(p.replace(/\*$/, "")));
          return visible ? { id, url } : { id };
        }),
    },
  };
  if (firefox) api.runtime.getBrowserInfo = async () => ({ name: "Firefox" });
  const context = vm.createContext({ [firefox ? "browser" : "chrome"]: api, URL, TextEncoder, console });
  vm.runInContext(source("origins.js"), context);
  vm.runInContext(source("background.js"), context);
  api.runtime.onStartup.fire();
  const open = (origin = "https://sign.example", frameId = 0) => {
    const page = port("torvelhost-page", { origin, url: `${origin}/page.html`, frameId });
    onConnect.fire(page);
    return page;
  };
  // Changes what the browser holds, then fires the event the browser fires.
  const grant = async (patterns) => {
    state.granted = patterns;
    api.permissions.onAdded.fire({ origins: patterns });
    await settle();
  };
  const setPolicy = async (list) => {
    state.managed = list;
    api.storage.onChanged.fire({ allowedOrigins: { newValue: list } }, "managed");
    await settle();
  };
  return { open, natives, state, context, grant, setPolicy, policyArrives };
}
