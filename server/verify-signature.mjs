// Checks the three request signing headers the Quarvelin desktop client adds
// to every request to the game's origin (docs/signing.md). A studio drops
// this file into its own Node server; it needs nothing beyond Node itself.
//
//   import { loadSecret, verifySignature } from './verify-signature.mjs';
//   const secret = loadSecret('/secure/signing-secret.hex');
//   const verdict = verifySignature(req.headers, Math.floor(Date.now() / 1000), { secret });
//   if (!verdict.ok && verdict.reason !== REASONS.unsigned) { reject with 401 }
import crypto from 'node:crypto';
import fs from 'node:fs';

export const CLIENT_TAG = 'desktop-app';

// Lower case, as Node's IncomingMessage.headers keys them.
export const HEADER_NAMES = Object.freeze({
  client: 'x-quarvelin-client',
  timestamp: 'x-quarvelin-timestamp',
  signature: 'x-quarvelin-signature',
});

// Players' clocks drift; a few minutes either way is usual.
export const DEFAULT_WINDOW_SECONDS = 300;

export const SECRET_BYTES = 64;

// Fixed texts, so that logs and answers can be matched exactly.
export const REASONS = Object.freeze({
  verified: 'verified',
  unsigned: 'unsigned',
  incomplete: 'incomplete headers',
  repeated: 'repeated header',
  wrongClient: 'wrong client',
  malformedTimestamp: 'malformed timestamp',
  tooOld: 'timestamp too old',
  tooNew: 'timestamp too new',
  malformedSignature: 'malformed signature',
  badSignature: 'bad signature',
});

// Decimal seconds exactly as the client writes them: no leading zeros, no
// plus, "-0" never appears.
const TIMESTAMP_FORMAT = /^(0|-?[1-9][0-9]*)$/;
const SIGNATURE_FORMAT = /^[0-9a-f]{64}$/;

// One header's value from Node's headers object (any key case), a WHATWG
// Headers object, or a Map-like. An array means the header came more than once.
function headerValue(headers, name) {
  if (headers == null) return undefined;
  if (typeof headers.get === 'function') {
    const value = headers.get(name);
    return value === null ? undefined : value;
  }
  if (Object.hasOwn(headers, name)) return headers[name];
  for (const key of Object.keys(headers)) {
    if (key.toLowerCase() === name) return headers[key];
  }
  return undefined;
}

// Which of the three headers arrived, whatever their values.
export function signingHeadersPresent(headers) {
  return {
    client: headerValue(headers, HEADER_NAMES.client) !== undefined,
    timestamp: headerValue(headers, HEADER_NAMES.timestamp) !== undefined,
    signature: headerValue(headers, HEADER_NAMES.signature) !== undefined,
  };
}

// HMAC-SHA256 of "desktop-app:<timestamp>" as 64 lower-case hex characters,
// the timestamp taken exactly as text.
export function expectedSignature(secret, timestamp) {
  return crypto.createHmac('sha256', secret).update(`${CLIENT_TAG}:${timestamp}`, 'ascii').digest('hex');
}

function requireSecret(secret) {
  if (!(secret instanceof Uint8Array) || secret.length !== SECRET_BYTES) {
    throw new TypeError(`verifySignature needs the signing secret as a Buffer of ${SECRET_BYTES} bytes`);
  }
}

function requireWindow(windowSeconds) {
  if (!Number.isSafeInteger(windowSeconds) || windowSeconds < 0) {
    throw new TypeError('verifySignature needs windowSeconds as a whole number of seconds, 0 or more');
  }
}

const verdict = (reason) => ({ ok: reason === REASONS.verified, reason });

// The verdict on one request's headers at the server's clock nowSeconds
// (whole seconds since 1970). Returns { ok, reason } with reason one of
// REASONS: ok only for "verified"; "unsigned" when none of the three headers
// came (an ordinary browser), every other reason for a request that tried and
// failed.
export function verifySignature(headers, nowSeconds, { secret, windowSeconds = DEFAULT_WINDOW_SECONDS } = {}) {
  requireSecret(secret);
  requireWindow(windowSeconds);
  if (!Number.isSafeInteger(nowSeconds)) throw new TypeError('verifySignature needs nowSeconds as whole seconds');

  const client = headerValue(headers, HEADER_NAMES.client);
  const timestamp = headerValue(headers, HEADER_NAMES.timestamp);
  const signature = headerValue(headers, HEADER_NAMES.signature);
  const present = [client, timestamp, signature].filter((v) => v !== undefined).length;
  if (present === 0) return verdict(REASONS.unsigned);
  if (present < 3) return verdict(REASONS.incomplete);
  if ([client, timestamp, signature].some((v) => typeof v !== 'string')) return verdict(REASONS.repeated);

  if (client !== CLIENT_TAG) return verdict(REASONS.wrongClient);

  if (!TIMESTAMP_FORMAT.test(timestamp)) return verdict(REASONS.malformedTimestamp);
  const seconds = Number(timestamp);
  if (!Number.isSafeInteger(seconds)) return verdict(REASONS.malformedTimestamp);
  if (seconds < nowSeconds - windowSeconds) return verdict(REASONS.tooOld);
  if (seconds > nowSeconds + windowSeconds) return verdict(REASONS.tooNew);

  if (!SIGNATURE_FORMAT.test(signature)) return verdict(REASONS.malformedSignature);
  const expected = Buffer.from(expectedSignature(secret, timestamp), 'ascii');
  const given = Buffer.from(signature, 'ascii');
  return verdict(crypto.timingSafeEqual(expected, given) ? REASONS.verified : REASONS.badSignature);
}

// The secret from the text of a secret file: 128 hex characters, surrounding
// whitespace allowed, nothing else. The same files the client's build accepts.
export function parseSecret(text, source = 'signing secret') {
  // ASCII whitespace only, as the client's build strips it.
  const hex = text.replace(/^[ \t\n\v\f\r]+|[ \t\n\v\f\r]+$/g, '');
  if (!/^[0-9A-Fa-f]*$/.test(hex)) {
    const position = hex.search(/[^0-9A-Fa-f]/) + 1;
    throw new Error(`${source}: character ${position} is not a hex digit; ` +
      `the file must hold exactly ${SECRET_BYTES * 2} hex characters (surrounding whitespace allowed) and nothing else`);
  }
  if (hex.length !== SECRET_BYTES * 2) {
    throw new Error(`${source}: holds ${hex.length} hex characters; ` +
      `it must hold exactly ${SECRET_BYTES * 2} (a ${SECRET_BYTES}-byte key)`);
  }
  return Buffer.from(hex, 'hex');
}

export function loadSecret(file) {
  let text;
  try {
    text = fs.readFileSync(file, 'latin1');
  } catch (error) {
    throw new Error(`signing secret file ${file}: cannot read it (${error.code || error.message})`);
  }
  return parseSecret(text, `signing secret file ${file}`);
}
