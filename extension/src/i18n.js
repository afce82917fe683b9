// Puts the add-on's pages into the browser's language: each element with data-i18n shows that
// message of _locales, data-i18n-placeholder sets an input's placeholder.
"use strict";
{
  const i18n = (globalThis.browser ?? globalThis.chrome).i18n;
  document.documentElement.lang = i18n.getUILanguage();
  for (const node of document.querySelectorAll("[data-i18n]")) {
    node.textContent = i18n.getMessage(node.dataset.i18n, node.dataset.i18nArgument ?? []);
  }
  for (const node of document.querySelectorAll("[data-i18n-placeholder]")) {
    node.placeholder = i18n.getMessage(node.dataset.i18nPlaceholder);
  }
}
