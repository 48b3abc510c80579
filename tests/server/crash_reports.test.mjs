// The game server's crash endpoint over real HTTPS: a signed upload of a
// minidump is stored in the crash folder, byte for byte, and logged; an
// unsigned or wrongly signed one, one that is no minidump and one over the cap
// are refused and leave nothing behind.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';

import { CRASH_REPORTS_PATH, MAX_CRASH_REPORT_BYTES } from '../../server/crash-reports.mjs';
import { makeCert, nowSeconds, signedHeaders, startServer, tempDir } from './server_harness.mjs';

let server;
let crashDir;

before(async () => {
  const certDir = tempDir('quarvelin-crash-cert-');
  makeCert(certDir);
  crashDir = path.join(tempDir('quarvelin-crash-state-'), 'crash-reports');
  server = await startServer({ certDir, args: ['--crash-dir', crashDir] });
});

after(async () => {
  await server.stop();
});

function upload(body, headers) {
  const { host, port } = server.ready.game;
  return new Promise((resolve, reject) => {
    const req = https.request({
      host: '127.0.0.1', port, servername: host, ca: server.ca, path: CRASH_REPORTS_PATH, method: 'POST',
      headers: { Host: host, 'Content-Type': 'application/octet-stream', ...headers },
    }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const stored = () => (fs.existsSync(crashDir) ? fs.readdirSync(crashDir) : []);
const dump = (size) => Buffer.concat([Buffer.from('MDMP'), Buffer.alloc(size - 4, 0x51)]);

describe('crash reports', () => {
  it('stores a signed minidump byte for byte and logs it as verified', async () => {
    const seq = await server.lastSeq();
    const body = dump(4096);
    const answer = await upload(body, signedHeaders());
    assert.equal(answer.status, 201, answer.body);
    const { stored: name } = JSON.parse(answer.body);
    assert.deepEqual(fs.readFileSync(path.join(crashDir, name)), body);
    const [entry] = (await server.logSince(seq)).filter((e) => e.path === CRASH_REPORTS_PATH);
    assert.equal(entry.verdict, 'verified');
    assert.equal(entry.status, 201);
    assert.equal(entry.stored, name);
  });

  // (what, body, headers, status)
  const refused = [
    ['unsigned', dump(64), {}, 401],
    ['signed with another key', dump(64), signedHeaders(nowSeconds(), Buffer.alloc(64, 7)), 401],
    ['signed too long ago', dump(64), signedHeaders(nowSeconds() - 3600), 401],
    ['not a minidump', Buffer.from('hello, not a dump'), signedHeaders(), 400],
    ['over the cap', dump(MAX_CRASH_REPORT_BYTES + 1), signedHeaders(), 413],
  ];
  for (const [what, body, headers, status] of refused) {
    it(`refuses an upload ${what} and stores nothing`, async () => {
      const before = stored();
      const answer = await upload(body, headers);
      assert.equal(answer.status, status, answer.body);
      assert.deepEqual(stored(), before);
    });
  }
});
