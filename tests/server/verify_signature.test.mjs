// The verification module against docs/signing.md: a table of header sets
// and their verdicts, repeated headers in each form Node gives them, a list
// of secrets during a roll-over, the document's worked example recomputed,
// and the secret file loader.
//
// usage: node --test tests/server/verify_signature.test.mjs
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  DEFAULT_WINDOW_SECONDS, REASONS, expectedSignature, loadSecret, parseSecret, signingHeadersPresent, verifySignature,
} from '../../server/verify-signature.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const devSecretFile = path.join(sourceDir, 'config', 'dev-signing-secret.hex');
const signingDoc = fs.readFileSync(path.join(sourceDir, 'docs', 'signing.md'), 'utf8');
const secret = loadSecret(devSecretFile);
const otherSecret = crypto.createHash('sha512').update('another studio').digest();

const NOW = 1700000000;
// The client's HMAC computed independently of the module under test.
const hmacHex = (key, message) => crypto.createHmac('sha256', key).update(message).digest('hex');
const signed = (timestamp, key = secret) => ({
  'x-quarvelin-client': 'desktop-app',
  'x-quarvelin-timestamp': String(timestamp),
  'x-quarvelin-signature': hmacHex(key, `desktop-app:${timestamp}`),
});
const without = (headers, name) => Object.fromEntries(Object.entries(headers).filter(([k]) => k !== name));
const withValue = (headers, name, value) => ({ ...headers, [name]: value });
const W = DEFAULT_WINDOW_SECONDS;
const VERIFIED = { ok: true, reason: REASONS.verified, secretIndex: 0 };
const refused = (reason) => ({ ok: false, reason });

describe('verifySignature', () => {
  const good = signed(NOW);
  const cases = [
    ['signed now', good, REASONS.verified],
    ['signed at the window\'s old edge', signed(NOW - W), REASONS.verified],
    ['signed at the window\'s new edge', signed(NOW + W), REASONS.verified],
    ['no headers at all', {}, REASONS.unsigned],
    ['unrelated headers only', { host: 'play.quarvelin.example', accept: '*/*' }, REASONS.unsigned],
    ['client missing', without(good, 'x-quarvelin-client'), REASONS.incomplete],
    ['timestamp missing', without(good, 'x-quarvelin-timestamp'), REASONS.incomplete],
    ['signature missing', without(good, 'x-quarvelin-signature'), REASONS.incomplete],
    ['client only', { 'x-quarvelin-client': 'desktop-app' }, REASONS.incomplete],
    ['client repeated, as headersDistinct gives it', withValue(good, 'x-quarvelin-client', ['desktop-app', 'desktop-app']), REASONS.repeated],
    ['client repeated, as req.headers merges it', withValue(good, 'x-quarvelin-client', 'desktop-app, desktop-app'), REASONS.repeated],
    ['timestamp repeated, as req.headers merges it', withValue(good, 'x-quarvelin-timestamp', `${NOW}, ${NOW}`), REASONS.repeated],
    ['signature repeated, as req.headers merges it', withValue(good, 'x-quarvelin-signature',
      `${good['x-quarvelin-signature']}, ${good['x-quarvelin-signature']}`), REASONS.repeated],
    ['a comma after the client', withValue(good, 'x-quarvelin-client', 'desktop-app,'), REASONS.repeated],
    ['signature under two spellings', { ...good, 'X-Quarvelin-Signature': good['x-quarvelin-signature'] }, REASONS.repeated],
    ['client under two spellings, one of them empty', { ...good, 'X-QUARVELIN-CLIENT': '' }, REASONS.repeated],
    ['every header as a one-line array, as headersDistinct gives them',
      Object.fromEntries(Object.entries(good).map(([k, v]) => [k, [v]])), REASONS.verified],
    ['client as an empty array', withValue(good, 'x-quarvelin-client', []), REASONS.incomplete],
    ['wrong client', withValue(good, 'x-quarvelin-client', 'browser'), REASONS.wrongClient],
    ['client in upper case', withValue(good, 'x-quarvelin-client', 'DESKTOP-APP'), REASONS.wrongClient],
    ['client with a trailing space', withValue(good, 'x-quarvelin-client', 'desktop-app '), REASONS.wrongClient],
    ['empty client', withValue(good, 'x-quarvelin-client', ''), REASONS.wrongClient],
    ['leading zero', { ...signed(`0${NOW}`) }, REASONS.malformedTimestamp],
    ['plus sign', { ...signed(`+${NOW}`) }, REASONS.malformedTimestamp],
    ['minus zero', { ...signed('-0') }, REASONS.malformedTimestamp],
    ['fraction', { ...signed(`${NOW}.5`) }, REASONS.malformedTimestamp],
    ['exponent', { ...signed('17e8') }, REASONS.malformedTimestamp],
    ['space around the digits', { ...signed(` ${NOW}`) }, REASONS.malformedTimestamp],
    ['empty timestamp', { ...signed('') }, REASONS.malformedTimestamp],
    ['beyond a safe integer', { ...signed('9007199254740993') }, REASONS.malformedTimestamp],
    ['one second too old', signed(NOW - W - 1), REASONS.tooOld],
    ['one second too new', signed(NOW + W + 1), REASONS.tooNew],
    ['zero, long ago', signed(0), REASONS.tooOld],
    ['before 1970', signed(-1), REASONS.tooOld],
    ['signature in upper case', withValue(good, 'x-quarvelin-signature', good['x-quarvelin-signature'].toUpperCase()), REASONS.malformedSignature],
    ['signature one character short', withValue(good, 'x-quarvelin-signature', good['x-quarvelin-signature'].slice(1)), REASONS.malformedSignature],
    ['signature one character long', withValue(good, 'x-quarvelin-signature', `${good['x-quarvelin-signature']}0`), REASONS.malformedSignature],
    ['signature with a prefix', withValue(good, 'x-quarvelin-signature', `0x${good['x-quarvelin-signature'].slice(2)}`), REASONS.malformedSignature],
    ['signature under another secret', signed(NOW, otherSecret), REASONS.badSignature],
    ['signature of another second', withValue(good, 'x-quarvelin-signature', signed(NOW - 1)['x-quarvelin-signature']), REASONS.badSignature],
    ['last hex digit changed', withValue(good, 'x-quarvelin-signature', good['x-quarvelin-signature'].replace(/.$/, (c) => (c === '0' ? '1' : '0'))), REASONS.badSignature],
  ];
  for (const [name, headers, reason] of cases) {
    it(`${name}: ${reason}`, () => {
      assert.deepEqual(verifySignature(headers, NOW, { secret }), reason === REASONS.verified ? VERIFIED : refused(reason));
    });
  }

  it('reads header names in any case, from a WHATWG Headers object and from a Map', () => {
    const mixed = Object.fromEntries(Object.entries(good).map(([k, v]) => [k.toUpperCase(), v]));
    assert.equal(verifySignature(mixed, NOW, { secret }).reason, REASONS.verified);
    assert.equal(verifySignature(new Headers(good), NOW, { secret }).reason, REASONS.verified);
    assert.equal(verifySignature(new Headers(without(good, 'x-quarvelin-client')), NOW, { secret }).reason, REASONS.incomplete);
    assert.equal(verifySignature(new Headers(), NOW, { secret }).reason, REASONS.unsigned);
    const twice = new Headers(good);
    twice.append('X-Quarvelin-Timestamp', String(NOW));
    assert.equal(verifySignature(twice, NOW, { secret }).reason, REASONS.repeated);
    assert.equal(verifySignature(new Map(Object.entries(mixed)), NOW, { secret }).reason, REASONS.verified);
    const map = new Map(Object.entries(good)).set('X-Quarvelin-Client', 'desktop-app');
    assert.equal(verifySignature(map, NOW, { secret }).reason, REASONS.repeated);
  });

  it('refuses header values that are neither text nor lists of text', () => {
    assert.throws(() => verifySignature(withValue(good, 'x-quarvelin-timestamp', NOW), NOW, { secret }), TypeError);
    assert.throws(() => verifySignature(withValue(good, 'x-quarvelin-client', [null]), NOW, { secret }), TypeError);
  });

  it('takes its window from the options, the same in both directions', () => {
    assert.equal(verifySignature(signed(NOW - 30), NOW, { secret, windowSeconds: 30 }).reason, REASONS.verified);
    assert.equal(verifySignature(signed(NOW - 31), NOW, { secret, windowSeconds: 30 }).reason, REASONS.tooOld);
    assert.equal(verifySignature(signed(NOW + 31), NOW, { secret, windowSeconds: 30 }).reason, REASONS.tooNew);
    assert.equal(verifySignature(signed(NOW), NOW, { secret, windowSeconds: 0 }).reason, REASONS.verified);
    assert.equal(verifySignature(signed(NOW + 1), NOW, { secret, windowSeconds: 0 }).reason, REASONS.tooNew);
  });

  // A prober who could time the answers could find the window's edges.
  it('computes every secret\'s HMAC whether or not the timestamp is in the window', () => {
    const original = crypto.createHmac;
    let made = 0;
    crypto.createHmac = (...args) => { made += 1; return original(...args); };
    try {
      const hmacsFor = (headers) => {
        made = 0;
        verifySignature(headers, NOW, { secret: [secret, otherSecret] });
        return made;
      };
      const outside = [signed(NOW - W - 1), signed(NOW + W + 1), signed(0), signed(`0${NOW}`)];
      const inside = [signed(NOW, crypto.randomBytes(64)), signed(NOW), withValue(good, 'x-quarvelin-signature', 'not hex')];
      assert.deepEqual([...outside, ...inside].map(hmacsFor), Array(outside.length + inside.length).fill(2));
    } finally {
      crypto.createHmac = original;
    }
  });

  it('verifies a signature made before 1970 when the server\'s clock is there too', () => {
    assert.equal(verifySignature(signed(-1), 0, { secret }).reason, REASONS.verified);
  });

  it('refuses to run without a 64-byte secret or with a bad window or clock', () => {
    assert.throws(() => verifySignature(good, NOW, {}), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: secret.subarray(0, 32) }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: secret.toString('hex') }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: [] }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: [secret, secret.subarray(0, 32)] }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret, windowSeconds: -1 }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret, windowSeconds: 1.5 }), TypeError);
    assert.throws(() => verifySignature(good, NOW * 1000 + 0.5, { secret }), TypeError);
  });
});

describe('signingHeadersPresent', () => {
  it('tells which of the three arrived, whatever their values', () => {
    assert.deepEqual(signingHeadersPresent({}), { client: false, timestamp: false, signature: false });
    assert.deepEqual(signingHeadersPresent({ 'X-Quarvelin-Timestamp': '' }), { client: false, timestamp: true, signature: false });
    assert.deepEqual(signingHeadersPresent(signed(NOW)), { client: true, timestamp: true, signature: true });
  });
});

describe('a list of secrets, while the studio rolls from one to the next', () => {
  const previous = otherSecret;
  const current = crypto.createHash('sha512').update('the next secret').digest();
  const cases = [
    ['signed with the current secret', signed(NOW, current), { ...VERIFIED, secretIndex: 0 }],
    ['signed with the previous secret', signed(NOW, previous), { ...VERIFIED, secretIndex: 1 }],
    ['signed with neither', signed(NOW, secret), refused(REASONS.badSignature)],
    ['signed with the previous secret, too old', signed(NOW - W - 1, previous), refused(REASONS.tooOld)],
  ];
  for (const [name, headers, expected] of cases) {
    it(`${name}: ${expected.reason}`, () => {
      assert.deepEqual(verifySignature(headers, NOW, { secret: [current, previous] }), expected);
    });
  }

  it('takes a list of one like the secret alone', () => {
    assert.deepEqual(verifySignature(signed(NOW), NOW, { secret: [secret] }), VERIFIED);
    assert.deepEqual(verifySignature(signed(NOW, previous), NOW, { secret: [secret] }), refused(REASONS.badSignature));
  });
});

// The headers exactly as Node's HTTP server hands them over, from requests
// written byte for byte on a socket.
describe('headers as Node\'s server gives them', () => {
  let server;
  let port;
  const received = [];
  before(async () => {
    server = http.createServer((req, res) => {
      received.push({ headers: req.headers, headersDistinct: req.headersDistinct });
      res.end();
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    port = server.address().port;
  });
  after(() => server.close());

  // The verdicts on req.headers and on req.headersDistinct for one request
  // whose header lines are given as [name, value] pairs.
  async function verdictsFor(lines) {
    const socket = net.connect(port, '127.0.0.1');
    await once(socket, 'connect');
    const head = lines.map(([name, value]) => `${name}: ${value}\r\n`).join('');
    socket.end(`GET / HTTP/1.1\r\nHost: play.quarvelin.example\r\nConnection: close\r\n${head}\r\n`);
    const count = received.length;
    socket.resume();
    await once(socket, 'close');
    assert.equal(received.length, count + 1, 'the server got the request');
    const { headers, headersDistinct } = received.at(-1);
    return [verifySignature(headers, NOW, { secret }).reason, verifySignature(headersDistinct, NOW, { secret }).reason];
  }

  const lines = [['X-Quarvelin-Client', 'desktop-app'], ['X-Quarvelin-Timestamp', String(NOW)],
    ['X-Quarvelin-Signature', signed(NOW)['x-quarvelin-signature']]];
  const cases = [
    ['each header once', lines, REASONS.verified],
    ['none of them', [], REASONS.unsigned],
    ['the client twice', [...lines, lines[0]], REASONS.repeated],
    ['the timestamp twice, the second time empty', [...lines, ['X-Quarvelin-Timestamp', '']], REASONS.repeated],
    ['the signature twice, under two spellings', [...lines, ['x-quarvelin-signature', lines[2][1]]], REASONS.repeated],
    ['a signature from another second after the right one', [...lines, ['X-Quarvelin-Signature', signed(NOW - 1)['x-quarvelin-signature']]], REASONS.repeated],
  ];
  for (const [name, given, reason] of cases) {
    it(`${name}: ${reason} from req.headers and from req.headersDistinct`, async () => {
      assert.deepEqual(await verdictsFor(given), [reason, reason]);
    });
  }
});

describe('docs/signing.md worked example', () => {
  const documented = [...signingDoc.matchAll(/X-Quarvelin-Timestamp: (-?\d+)\n\s*X-Quarvelin-Signature: ([0-9a-f]{64})/g),
    ...signingDoc.matchAll(/^\| `(-?\d+)` \| \d+ \| `([0-9a-f]{64})` \|$/gm)].map((m) => [m[1], m[2]]);

  it('finds the three documented signatures', () => {
    assert.deepEqual(documented.map(([t]) => t), ['1700000000', '0', '-1']);
  });

  for (const [timestamp, signature] of documented) {
    it(`recomputes and accepts the signature for ${timestamp}`, () => {
      assert.equal(expectedSignature(secret, timestamp), signature);
      const headers = { 'X-Quarvelin-Client': 'desktop-app', 'X-Quarvelin-Timestamp': timestamp, 'X-Quarvelin-Signature': signature };
      assert.deepEqual(verifySignature(headers, Number(timestamp), { secret }), VERIFIED);
    });
  }
});

describe('loadSecret', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvelin-secret-'));
  const hex = fs.readFileSync(devSecretFile, 'ascii').trim();
  const write = (name, text) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text, 'latin1');
    return file;
  };

  it('reads the development secret as the 64 bytes its hex spells', () => {
    assert.equal(secret.toString('latin1'), 'Quarvelin development signing secret - not for release builds!!!');
  });

  it('allows surrounding whitespace and either case of hex digit', () => {
    assert.deepEqual(loadSecret(write('spaced.hex', `\r\n\t ${hex.toUpperCase()} \n\n`)), secret);
  });

  const refused = [
    ['empty', '', /holds 0 hex characters/],
    ['one digit short', hex.slice(1), /holds 127 hex characters/],
    ['one digit long', `${hex}0`, /holds 129 hex characters/],
    ['a 0x prefix', `0x${hex.slice(2)}`, /character 2 is not a hex digit/],
    ['whitespace inside', `${hex.slice(0, 64)} ${hex.slice(64)}`, /character 65 is not a hex digit/],
    ['a non-breaking space around it', `\u00a0${hex}`, /character 1 is not a hex digit/],
  ];
  for (const [name, text, message] of refused) {
    it(`refuses a file with ${name}`, () => {
      const file = write(`${name.replace(/\W+/g, '-')}.hex`, text);
      assert.throws(() => loadSecret(file), (error) => message.test(error.message) && error.message.includes(file));
    });
  }

  it('says which file it cannot read', () => {
    assert.throws(() => loadSecret(path.join(dir, 'absent.hex')), /absent\.hex: cannot read it \(ENOENT\)/);
  });

  it('parses text given directly', () => {
    assert.deepEqual(parseSecret(hex), secret);
  });
});
