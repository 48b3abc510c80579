// The second origin: a stand-in for a studio's content host. The client must
// send it none of the signing headers, so each request is logged "clean" or
// "leaked" with which of the three arrived; it is served either way.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { pageIdOf } from './page-id.mjs';
import { requestUrl } from './request-url.mjs';
import { resourceKind } from './resource-kind.mjs';
import { signingHeadersPresent } from './verify-signature.mjs';

const GAME_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), 'game');

export function cdnSite({ log, mode }) {
  const star = fs.readFileSync(path.join(GAME_DIR, 'star.svg'));
  const routes = new Map([['/star.svg', { type: 'image/svg+xml', body: star }]]);

  return function handle(req, res) {
    const url = requestUrl(req);
    const pathname = url ? url.pathname : req.url;
    const headers = signingHeadersPresent(req.headers);
    const leaked = headers.client || headers.timestamp || headers.signature;
    const route = url && routes.get(pathname);
    const status = route ? 200 : url ? 404 : 400;
    log.record({
      origin: 'cdn',
      mode: mode(),
      method: req.method,
      path: pathname,
      page: url && pageIdOf(url),
      kind: resourceKind(req.headers, pathname),
      verdict: leaked ? 'leaked' : 'clean',
      reason: leaked ? 'signing headers on another origin' : 'no signing headers',
      status,
      headers,
    });
    const body = route ? route.body : Buffer.from(url ? 'not found\n' : 'bad request target\n');
    res.writeHead(status, {
      'Content-Type': route ? route.type : 'text/plain; charset=utf-8',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
      'X-Content-Type-Options': 'nosniff',
    });
    res.end(req.method === 'HEAD' ? undefined : body);
  };
}
