// Offline use and installing, for pages over http(s) alone: browsers run
// service workers only there, and opened from disk the manifest cannot load.
// The service worker (sw.js) keeps this build's files, so that the page opens
// and works with no network, in every language: one worker for the site,
// from its root.
import { siteRoot } from './dom.js';

// Runs `then` once the page has nothing else to do, or after 5 s at most.
const whenIdle = (then) =>
  window.requestIdleCallback
    ? requestIdleCallback(then, { timeout: 5000 })
    : setTimeout(then, 1000);

export function offerOffline() {
  if (location.protocol !== 'https:' && location.protocol !== 'http:') return;
  document.head.append(
    Object.assign(document.createElement('link'), {
      rel: 'manifest',
      href: 'manifest.webmanifest',
    }),
  );
  // Where the browser refuses (an insecure origin, storage off) the page
  // works as before, only not offline.
  if (!('serviceWorker' in navigator)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register(new URL('sw.js', siteRoot)).catch(() => {});
    // Once the page has nothing else to do, the worker keeps the other
    // languages' pages too, so that each of them opens offline.
    navigator.serviceWorker.ready.then((registration) =>
      whenIdle(() => registration.active?.postMessage('keep the rest')),
    );
  });
}
