// The update folder: the files a studio publishes for the desktop shell's
// updates (update.json, update.json.sig, the installer), served under
// /desktop/ on the game's origin. They are public and protected by their own
// signature and hash, so signed and unsigned requests get them alike. Each
// request reads the folder again, so a test can swap files while the server
// runs.
import fs from 'node:fs';
import path from 'node:path';

export const UPDATE_PATH_PREFIX = '/desktop/';

// A file "<name>.cut-at" beside <name>, holding a byte count N, makes the
// answer announce the whole file but end the connection after N bytes: a
// download cut short.
export const CUT_SUFFIX = '.cut-at';

// One plain file name: no folders, nothing hidden, no way out of the folder.
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

const CONTENT_TYPES = {
  '.json': 'application/json',
  '.sig': 'text/plain; charset=us-ascii',
  '.exe': 'application/vnd.microsoft.portable-executable',
};

export function updateContentType(name) {
  return CONTENT_TYPES[path.extname(name).toLowerCase()] ?? 'application/octet-stream';
}

// The file a request path names inside dir, or null for anything that is
// not one plain file name right under /desktop/ (encoded slashes and dots
// included: the name is checked after decoding).
export function updateFileFor(dir, pathname) {
  if (!pathname.startsWith(UPDATE_PATH_PREFIX)) return null;
  let name;
  try {
    name = decodeURIComponent(pathname.slice(UPDATE_PATH_PREFIX.length));
  } catch {
    return null;
  }
  if (!FILE_NAME.test(name) || name.includes('..') || name.endsWith(CUT_SUFFIX)) return null;
  return path.join(dir, name);
}

function readIfFile(file) {
  try {
    return fs.statSync(file).isFile() ? fs.readFileSync(file) : null;
  } catch {
    return null;
  }
}

function cutAt(file, size) {
  const text = readIfFile(`${file}${CUT_SUFFIX}`)?.toString('ascii').trim();
  if (text === undefined || !/^\d+$/.test(text)) return null;
  return Math.min(Number(text), size);
}

// Answers one request for pathname (under /desktop/). beforeAnswer(status)
// runs before anything is sent, so the log line is written first, as for
// every request.
export function serveUpdateFile(dir, pathname, req, res, beforeAnswer = () => {}) {
  const file = updateFileFor(dir, pathname);
  const body = file && readIfFile(file);
  const plain = (status, text, extra = {}) => {
    beforeAnswer(status);
    const bytes = Buffer.from(text, 'utf8');
    res.writeHead(status, {
      'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': bytes.length, 'Cache-Control': 'no-store',
      ...extra,
    });
    res.end(req.method === 'HEAD' ? undefined : bytes);
  };
  if (req.method !== 'GET' && req.method !== 'HEAD') return plain(405, 'method not allowed\n', { Allow: 'GET, HEAD' });
  if (!body) return plain(404, 'not found\n');

  beforeAnswer(200);
  res.writeHead(200, {
    'Content-Type': updateContentType(file),
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
  });
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  const cut = cutAt(file, body.length);
  if (cut === null) {
    res.end(body);
  } else {
    // The promised length never arrives: the client sees the connection end.
    res.flushHeaders();
    res.write(body.subarray(0, cut), () => res.destroy());
  }
}
