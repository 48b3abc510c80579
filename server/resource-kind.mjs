// What kind of resource a request is for, for the log. The browser says it in
// Sec-Fetch-Dest; without that header the path's extension is the best guess.
const FROM_FETCH_DEST = {
  document: 'document', iframe: 'document', frame: 'document',
  script: 'script', worker: 'script', sharedworker: 'script', serviceworker: 'script',
  image: 'image', style: 'style', font: 'font', audio: 'media', video: 'media', track: 'media',
  manifest: 'manifest', empty: 'fetch',
};

const FROM_EXTENSION = {
  html: 'document', htm: 'document',
  js: 'script', mjs: 'script',
  png: 'image', svg: 'image', jpg: 'image', jpeg: 'image', gif: 'image', webp: 'image', ico: 'image',
  css: 'style', woff: 'font', woff2: 'font', ttf: 'font', json: 'fetch',
};

// null when nothing tells.
export function resourceKind(headers, pathname) {
  const dest = headers['sec-fetch-dest'];
  if (typeof dest === 'string' && Object.hasOwn(FROM_FETCH_DEST, dest)) return FROM_FETCH_DEST[dest];
  if (pathname.endsWith('/')) return 'document';
  if (pathname.startsWith('/api/')) return 'fetch';
  const extension = /\.([a-z0-9]+)$/i.exec(pathname)?.[1]?.toLowerCase();
  return (extension && FROM_EXTENSION[extension]) || null;
}
