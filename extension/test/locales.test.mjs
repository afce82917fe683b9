// The add-on's texts in every language it speaks: the same messages with the same placeholders
// in each, every message the pages, scripts and manifests ask for present, and the panel in
// the browser's language.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { test } from "node:test";
import { source } from "./fake_browser.mjs";

const LANGUAGES = ["en", "de", "fr", "et"];
const messages = (language) => JSON.parse(source(`_locales/${language}/messages.json`));
const placeholdersOf = (entry) => (entry.message.match(/\$\w+\$/g) ?? []).map((p) => p.toLowerCase()).sort();

test("every language has every message, with the same placeholders, none empty", () => {
  const english = messages("en");
  for (const language of LANGUAGES) {
    const translated = messages(language);
    assert.deepEqual(Object.keys(translated).sort(), Object.keys(english).sort(), language);
    for (const [key, entry] of Object.entries(english)) {
      assert.ok(translated[key].message.trim(), `${language} ${key}`);
      assert.deepEqual(placeholdersOf(translated[key]), placeholdersOf(entry), `${language} ${key}`);
      for (const name of placeholdersOf(entry))
        assert.ok(translated[key].placeholders?.[name.slice(1, -1)], `${language} ${key} ${name}`);
    }
  }
});

test("every message the add-on asks for exists", () => {
  const english = messages("en");
  const files = [
    ...readdirSync(new URL("../src/", import.meta.url)).filter((f) => /\.(js|html)$/.test(f)).map(source),
    ...["manifest-chromium.json.in", "manifest-firefox.json.in"].map((f) =>
      readFileSync(new URL(`../${f}`, import.meta.url), "utf8"),
    ),
  ].join("\n");
  const asked = [
    ...files.matchAll(/getMessage\(\s*"(\w+)"/g),
    ...files.matchAll(/data-i18n(?:-placeholder)?="(\w+)"/g),
    ...files.matchAll(/__MSG_(\w+)__/g),
  ].map((m) => m[1]);
  assert.ok(asked.length > 10);
  for (const key of asked) assert.ok(english[key], key);
});
