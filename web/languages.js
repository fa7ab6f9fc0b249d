// The list of the page's languages. The one picked is remembered, and the
// site's root opens in it from then on; it opens with the name and the level
// of this page's address.
import { siteRoot } from './dom.js';

const chosenKey = `quillmap.language ${siteRoot.pathname}`;

export function setUpLanguages() {
  // The other languages' addresses in full, as search engines take them.
  for (const link of document.querySelectorAll('link[hreflang]'))
    link.setAttribute('href', link.href);
  for (const link of document.querySelectorAll('.languages a')) {
    const folder = new URL(link.getAttribute('href'), location.href);
    link.addEventListener('click', () => {
      try {
        localStorage.setItem(chosenKey, link.hreflang);
      } catch {
        // not remembered
      }
      // Opened from disk, a folder is no page.
      link.href = `${folder.href}${location.protocol === 'file:' ? 'index.html' : ''}${location.hash}`;
    });
  }
}
