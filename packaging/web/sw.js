// Keeps the page's files, one build's whole, so that a later visit plays with
// the server gone. A new build's worker fills a cache of its own and takes
// over only once nothing of the old one is open; then the old cache goes.
'use strict';

var VERSION = '@VERSION@';
var CACHE = 'korvel-' + VERSION;
// The page's address and every file it loads, as it asks for them.
var FILES = @FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (name) { return new Request(name, { cache: 'reload' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('korvel-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }));
});

// The page itself, under any of its addresses, and its files from this
// build's cache; the network only for what the build does not hold.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var page = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(page ? './' : request, { ignoreSearch: page }).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
