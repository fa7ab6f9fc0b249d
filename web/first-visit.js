// The first visit to the site's root goes on to the language that the
// browser puts first, if the site has it, and any later one to the language
// the player picked from the footer (languages.js keeps it). A language
// just picked in this tab is one whose page has not opened yet: the root,
// picked, stays. The site's languages are the page's alternates, which
// stand above this script. It runs before anything shows, and hides the page
// while it goes. A classic
// script in the root's page, which the build minifies, puts in and names in
// the policy by its hash (pages.mjs).
(() => {
  try {
    const root = location.pathname.replace(/[^/]*$/, '');
    const key = `quillmap.language ${root}`;
    const own = document.documentElement.lang;
    const folders = new Map();
    for (const link of document.querySelectorAll('link[rel="alternate"][hreflang]')) {
      if (link.hreflang !== 'x-default') folders.set(link.hreflang, link.getAttribute('href'));
    }
    const tags = [...folders.keys()];
    const primary = (tag) => tag.toLowerCase().split('-')[0];
    let chosen =
      sessionStorage.getItem(`quillmap.language picked ${root}`) === null
        ? localStorage.getItem(key)
        : own;
    if (chosen === null && localStorage.getItem(`${key} offered`) === null) {
      localStorage.setItem(`${key} offered`, '1');
      for (const wanted of navigator.languages ?? []) {
        const found =
          tags.find((tag) => tag.toLowerCase() === wanted.toLowerCase()) ??
          tags.find((tag) => primary(tag) === primary(wanted));
        if (found) {
          chosen = found;
          break;
        }
      }
    }
    if (chosen !== own && folders.has(chosen)) {
      document.documentElement.hidden = true;
      const page = location.protocol === 'file:' ? 'index.html' : '';
      location.replace(`${folders.get(chosen)}${page}${location.hash}`);
    }
  } catch {
    // Storage switched off: the root's language stays.
  }
})();
