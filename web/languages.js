// The list of the page's languages. Each link leads to this page's name and
// level in that language. The one picked is remembered once its page has
// opened, so that a page that could not open (offline, before it was kept)
// is never the one the site's root opens in; from then on the root opens
// in it.
import { siteRoot } from './dom.js';

const chosenKey = `quillmap.language ${siteRoot.pathname}`;
// The language picked in this tab, until its page opens.
const pickedKey = `quillmap.language picked ${siteRoot.pathname}`;

function remember(store, key, value) {
  try {
    if (value === null) store.removeItem(key);
    else store.setItem(key, value);
  } catch {
    // not remembered
  }
}

// Sets up the list; returns follow(), which leads every link to the page's
// address as it is now.
export function setUpLanguages() {
  // The other languages' addresses in full, as search engines take them.
  for (const link of document.querySelectorAll('link[hreflang]'))
    link.setAttribute('href', link.href);
  const own = document.documentElement.lang;
  let picked = null;
  try {
    picked = sessionStorage.getItem(pickedKey);
  } catch {
    // nothing picked
  }
  if (picked === own) remember(localStorage, chosenKey, own);
  remember(sessionStorage, pickedKey, null);

  const links = [...document.querySelectorAll('.languages a')].map((link) => [
    link,
    new URL(link.getAttribute('href'), location.href),
  ]);
  // Opened from disk, a folder is no page.
  const follow = () => {
    for (const [link, folder] of links)
      link.href = `${folder.href}${location.protocol === 'file:' ? 'index.html' : ''}${location.hash}`;
  };
  for (const [link] of links)
    link.addEventListener('click', () => remember(sessionStorage, pickedKey, link.hreflang));
  window.addEventListener('hashchange', follow);
  follow();
  return follow;
}
