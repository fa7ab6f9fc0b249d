// Offline use: the service worker (sw.js) keeps this build's files, so that
// the page opens and works with no network. Browsers run service workers
// only for pages over http(s); opened from disk, the page goes without.
'use strict';

if ((location.protocol === 'https:' || location.protocol === 'http:') && 'serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    // Where the browser refuses (an insecure origin, storage off) the page
    // works as before, only not offline.
    navigator.serviceWorker.register('sw.js').catch(() => {});
  });
}
