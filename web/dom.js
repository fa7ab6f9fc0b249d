// Two helpers that every feature may use and none owns: making an element,
// and the site's root.

// A new element `name`, of class `className` and with the text `text` where
// they are given.
export function element(name, className, text) {
  const made = document.createElement(name);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// The site's root, where the shared files and the root's page are: the page
// names it (data-site), its own folder or the one above.
export const siteRoot = new URL(document.documentElement.dataset.site || './', location.href);
