// The verification module against docs/signing.md: a table of header sets
// and their verdicts, the document's worked example recomputed, and the
// secret file loader.
//
// usage: node --test tests/server/verify_signature.test.mjs
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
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

describe('verifySignature', () => {
  const good = signed(NOW);
  const cases = [
    ['signed now', good, REASONS.verified],
    ['signed at the window\'s old edge', signed(NOW - 300), REASONS.verified],
    ['signed at the window\'s new edge', signed(NOW + 300), REASONS.verified],
    ['no headers at all', {}, REASONS.unsigned],
    ['unrelated headers only', { host: 'play.quarvelin.example', accept: '*/*' }, REASONS.unsigned],
    ['client missing', without(good, 'x-quarvelin-client'), REASONS.incomplete],
    ['timestamp missing', without(good, 'x-quarvelin-timestamp'), REASONS.incomplete],
    ['signature missing', without(good, 'x-quarvelin-signature'), REASONS.incomplete],
    ['client only', { 'x-quarvelin-client': 'desktop-app' }, REASONS.incomplete],
    ['client repeated', withValue(good, 'x-quarvelin-client', ['desktop-app', 'desktop-app']), REASONS.repeated],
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
    ['one second too old', signed(NOW - 301), REASONS.tooOld],
    ['one second too new', signed(NOW + 301), REASONS.tooNew],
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
      assert.deepEqual(verifySignature(headers, NOW, { secret }), { ok: reason === REASONS.verified, reason });
    });
  }

  it('reads header names in any case and from a WHATWG Headers object', () => {
    const mixed = Object.fromEntries(Object.entries(good).map(([k, v]) => [k.toUpperCase(), v]));
    assert.equal(verifySignature(mixed, NOW, { secret }).reason, REASONS.verified);
    assert.equal(verifySignature(new Headers(good), NOW, { secret }).reason, REASONS.verified);
    assert.equal(verifySignature(new Headers(without(good, 'x-quarvelin-client')), NOW, { secret }).reason, REASONS.incomplete);
    assert.equal(verifySignature(new Headers(), NOW, { secret }).reason, REASONS.unsigned);
  });

  it('takes its window from the options, the same in both directions', () => {
    assert.equal(DEFAULT_WINDOW_SECONDS, 300);
    assert.equal(verifySignature(signed(NOW - 30), NOW, { secret, windowSeconds: 30 }).reason, REASONS.verified);
    assert.equal(verifySignature(signed(NOW - 31), NOW, { secret, windowSeconds: 30 }).reason, REASONS.tooOld);
    assert.equal(verifySignature(signed(NOW + 31), NOW, { secret, windowSeconds: 30 }).reason, REASONS.tooNew);
    assert.equal(verifySignature(signed(NOW), NOW, { secret, windowSeconds: 0 }).reason, REASONS.verified);
    assert.equal(verifySignature(signed(NOW + 1), NOW, { secret, windowSeconds: 0 }).reason, REASONS.tooNew);
  });

  it('verifies a signature made before 1970 when the server\'s clock is there too', () => {
    assert.equal(verifySignature(signed(-1), 0, { secret }).reason, REASONS.verified);
  });

  it('refuses to run without a 64-byte secret or with a bad window or clock', () => {
    assert.throws(() => verifySignature(good, NOW, {}), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: secret.subarray(0, 32) }), TypeError);
    assert.throws(() => verifySignature(good, NOW, { secret: secret.toString('hex') }), TypeError);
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
      assert.deepEqual(verifySignature(headers, Number(timestamp), { secret }), { ok: true, reason: REASONS.verified });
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
