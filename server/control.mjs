// The control endpoint, plain HTTP on loopback beside the game's origin:
//   GET  /health          {"ok":true,"mode":...,"game":{...},"cdn":{...}}
//   GET  /mode            {"mode":"normal"}
//   POST /mode            body: one of MODES (modes.mjs);
//                         answers {"mode":...} once the mode is in effect
//   GET  /log[?since=N]   the verdict log as JSON Lines, entries after seq N
import { MODES } from './modes.mjs';

const MAX_BODY_BYTES = 1024;

function send(res, status, type, body) {
  const bytes = Buffer.from(body, 'utf8');
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': bytes.length, 'Cache-Control': 'no-store' });
  res.end(bytes);
}
const sendJson = (res, status, value) => send(res, status, 'application/json', `${JSON.stringify(value)}\n`);

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY_BYTES) reject(new Error('body too large'));
      else chunks.push(chunk);
    });
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

// status() -> the health object; setMode(name) -> promise, settled once the
// mode is in effect.
export function controlSite({ log, mode, setMode, status }) {
  return async function handle(req, res) {
    try {
      const url = new URL(req.url, 'http://control.invalid');
      if (url.pathname === '/health' && req.method === 'GET') return sendJson(res, 200, { ok: true, ...status() });
      if (url.pathname === '/mode' && req.method === 'GET') return sendJson(res, 200, { mode: mode() });
      if (url.pathname === '/mode' && req.method === 'POST') {
        const wanted = (await readBody(req)).trim();
        if (!MODES.includes(wanted)) {
          return sendJson(res, 400, { error: `unknown mode '${wanted}'; one of ${MODES.join(', ')}` });
        }
        await setMode(wanted);
        return sendJson(res, 200, { mode: mode() });
      }
      if (url.pathname === '/log' && req.method === 'GET') {
        const since = Number(url.searchParams.get('since') ?? 0);
        if (!Number.isSafeInteger(since) || since < 0) return sendJson(res, 400, { error: 'since must be a sequence number' });
        const lines = log.since(since).map((entry) => `${JSON.stringify(entry)}\n`).join('');
        return send(res, 200, 'application/x-ndjson', lines);
      }
      return sendJson(res, 404, { error: 'GET /health, GET /mode, POST /mode, GET /log' });
    } catch (error) {
      return sendJson(res, 500, { error: error.message });
    }
  };
}
