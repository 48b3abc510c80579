// The game's origin: every request verified, its verdict logged, then the
// game's page and resources for requests that passed. An unsigned request is
// refused like a bad one: the game is desktop-only, so an ordinary browser
// gets 401 rather than the game. Every 401 has the same body; the reason goes
// to the verdict log only.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { CRASH_REPORTS_PATH, receiveCrashReport } from './crash-reports.mjs';
import { HELD_PATHS } from './modes.mjs';
import { newPageId, pageIdOf } from './page-id.mjs';
import { requestUrl } from './request-url.mjs';
import { resourceKind } from './resource-kind.mjs';
import { UPDATE_PATH_PREFIX, serveUpdateFile } from './update-files.mjs';
import { REASONS, REFUSAL_BODY, signingHeadersPresent, verifySignature } from './verify-signature.mjs';

const GAME_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), 'game');

const readGameFile = (name) => fs.readFileSync(path.join(GAME_DIR, name), 'utf8');

// The still page's script comes this late, so the page has painted long before
// its load ends and nothing on it changes after.
export const STILL_SCRIPT_DELAY_MS = 2000;

// The pages a game page can leave through by itself, one way each: a script
// (the game's document), a redirect, a meta refresh, a form and a link, the
// last to a host that cannot be reached.
export const UNREACHABLE_URL = 'https://unreachable.invalid/';
// Each step leaves 300 ms after the page's load, so every load completes first.
const leaveAfterLoad = (action) => (
  `<script>addEventListener('load', () => setTimeout(() => { ${action}; }, 300));</script>`);
const LEAVING_PAGES = {
  '/': {
    text: 'Leaving by script.',
    body: leaveAfterLoad("location = '/leave/redirect'"),
  },
  '/leave/meta': {
    text: 'Leaving by a meta refresh.',
    head: '<meta http-equiv="refresh" content="1; url=/leave/form">',
  },
  '/leave/form': {
    text: 'Leaving by a form.',
    body: '<form id="form" action="/leave/link" method="get"><input type="hidden" name="from" value="form"></form>'
      + leaveAfterLoad("document.getElementById('form').submit()"),
  },
  '/leave/link': {
    text: 'Leaving by a link.',
    body: `<a id="away" href="${UNREACHABLE_URL}">away</a>`
      + leaveAfterLoad("document.getElementById('away').click()"),
  },
};
const REDIRECTS = new Map([['/leave/redirect', '/leave/meta']]);

export function verdictName(verdict) {
  if (verdict.ok) return 'verified';
  return verdict.reason === REASONS.unsigned ? 'unsigned' : 'rejected';
}

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

// The requests of one page load, on both origins, as the page shows them.
export function pageSummary(page, entries) {
  const requests = entries.map(({ origin, method, path: p, kind, verdict, reason, status, headers }) => (
    { origin, method, path: p, kind, verdict, reason, status, headers }));
  const game = requests.filter((r) => r.origin === 'game');
  const cdn = requests.filter((r) => r.origin === 'cdn');
  return {
    page,
    requests,
    game: { total: game.length, verified: game.filter((r) => r.verdict === 'verified').length },
    cdn: { total: cdn.length, withSigningHeaders: cdn.filter((r) => r.verdict === 'leaked').length },
  };
}

// options: secret, windowSeconds, cdnOrigin, log, mode() -> current mode,
// now() -> server clock in whole seconds, crashDir: where verified crash
// reports are stored, updateDir: the folder served under /desktop/ (or none).
export function gameSite({ secret, wrongSecret, windowSeconds, cdnOrigin, log, mode, now, crashDir, updateDir }) {
  const template = readGameFile('index.html');
  const script = readGameFile('game.js');
  const gem = readGameFile('gem.svg');
  const still = readGameFile('still.html');
  const stillScript = readGameFile('still.js');
  const leaving = readGameFile('leaving.html');
  const dialogs = readGameFile('dialogs.html');

  const html = (body) => ({ type: 'text/html; charset=utf-8', body });
  const leavingPage = ({ text, head = '', body = '' }) => html(leaving
    .replace('{{HEAD}}', head).replace('{{TEXT}}', escapeHtml(text)).replace('{{BODY}}', body));
  // The game's document, or in the page modes the page that stands in for it.
  const documents = {
    'still-page': (page) => html(still.replaceAll('{{PAGE}}', page)),
    'leaving-page': () => leavingPage(LEAVING_PAGES['/']),
    'dialog-page': () => html(dialogs),
  };
  const gamePage = (page) => html(template
    .replaceAll('{{PAGE}}', page)
    .replaceAll('{{CDN_ORIGIN}}', escapeHtml(cdnOrigin)));
  const document = (page) => (documents[mode()] ?? gamePage)(page);

  // Each route answers { type, body } for a verified GET or HEAD (delayMs:
  // the answer waits that long).
  const routes = new Map([
    ['/', (page) => document(page)],
    ['/game.js', () => ({ type: 'text/javascript; charset=utf-8', body: script })],
    ['/still.js', () => ({
      type: 'text/javascript; charset=utf-8', body: stillScript, delayMs: STILL_SCRIPT_DELAY_MS,
    })],
    ...['/leave/meta', '/leave/form', '/leave/link'].map((where) => [where, () => leavingPage(LEAVING_PAGES[where])]),
    ['/gem.svg', () => ({ type: 'image/svg+xml', body: gem })],
    ['/api/verdicts', (page) => ({
      type: 'application/json',
      body: JSON.stringify(pageSummary(page, page ? log.forPage(page) : [])),
    })],
  ]);

  return function handle(req, res) {
    const url = requestUrl(req);
    const pathname = url ? url.pathname : req.url;
    const route = url && routes.get(pathname);
    const currentMode = mode();
    const verdict = verifySignature(req.headers, now(), {
      secret: currentMode === 'wrong-secret' ? wrongSecret : secret, windowSeconds,
    });
    const page = !url ? null : pathname === '/' ? newPageId() : pageIdOf(url);

    if (url && pathname === CRASH_REPORTS_PATH && req.method === 'POST') {
      receiveCrashReport(req, verdict, { dir: crashDir }).then(({ status, stored }) => {
        log.record({
          origin: 'game', mode: currentMode, method: req.method, path: pathname, page: null, kind: 'crash-report',
          verdict: verdictName(verdict), reason: verdict.reason, status, headers: signingHeadersPresent(req.headers),
          stored: stored ?? null,
        });
        const body = Buffer.from(status === 201 ? `${JSON.stringify({ stored })}\n` : `${status}\n`, 'utf8');
        res.writeHead(status, {
          'Content-Type': status === 201 ? 'application/json' : 'text/plain; charset=utf-8',
          'Content-Length': body.length,
          'Cache-Control': 'no-store',
        });
        res.end(body);
      }, (error) => {
        res.destroy(error);
      });
      return;
    }

    // The update files are public: served whatever the verdict, which is
    // logged all the same.
    if (url && updateDir && pathname.startsWith(UPDATE_PATH_PREFIX)) {
      const entry = {
        origin: 'game', mode: currentMode, method: req.method, path: pathname, page: null, kind: 'update',
        verdict: verdictName(verdict), reason: verdict.reason, headers: signingHeadersPresent(req.headers),
      };
      serveUpdateFile(updateDir, pathname, req, res, (status) => log.record({ ...entry, status }));
      return;
    }

    let status = 200;
    let answer;
    if (!verdict.ok) status = 401;
    else if (!url) status = 400;
    else if (currentMode === 'error500' && pathname === '/') status = 500;
    else if (REDIRECTS.has(pathname)) status = 302;
    else if (!route) status = 404;
    else if (req.method !== 'GET' && req.method !== 'HEAD') status = 405;

    log.record({
      origin: 'game',
      mode: currentMode,
      method: req.method,
      path: pathname,
      page,
      kind: resourceKind(req.headers, pathname),
      verdict: verdictName(verdict),
      reason: verdict.reason,
      status,
      headers: signingHeadersPresent(req.headers),
    });

    // Taken, logged and never answered: the client waits on it for ever (the
    // socket goes when the client gives up or the server stops).
    if (status === 200 && HELD_PATHS[currentMode] === pathname) return;

    // The summary is made after the log line, so the fetch counts itself.
    if (status === 200) answer = route(page);
    else if (status === 401) answer = { type: 'text/plain; charset=utf-8', body: REFUSAL_BODY };
    else if (status === 302) answer = { type: 'text/plain; charset=utf-8', body: 'moved\n' };
    else if (status === 500) answer = { type: 'text/plain; charset=utf-8', body: 'internal server error\n' };
    else if (status === 400) answer = { type: 'text/plain; charset=utf-8', body: 'bad request target\n' };
    else if (status === 404) answer = { type: 'text/plain; charset=utf-8', body: 'not found\n' };
    else answer = { type: 'text/plain; charset=utf-8', body: 'method not allowed\n' };

    const body = Buffer.from(answer.body, 'utf8');
    const headers = {
      'Content-Type': answer.type,
      'Content-Length': body.length,
      // Every load asks again, so every request is verified and counted.
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
    };
    if (status === 401) headers['WWW-Authenticate'] = 'Quarvelin-Signature';
    if (status === 405) headers.Allow = 'GET, HEAD';
    if (status === 302) headers.Location = REDIRECTS.get(pathname);
    const send = () => {
      res.writeHead(status, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    if (answer.delayMs) setTimeout(send, answer.delayMs);
    else send();
  };
}
