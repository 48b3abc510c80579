// Checks the three request signing headers the Quarvelin desktop client adds
// to every request to the game's origin (docs/signing.md). A studio drops
// this file into its own Node server; it needs nothing beyond Node itself.
// server/README.md shows it in use ("Using the module in a studio's server"),
// in an example that its tests run as written.
import crypto from 'node:crypto';
import fs from 'node:fs';

export const CLIENT_TAG = 'desktop-app';

// Lower case, as Node's IncomingMessage.headers keys them.
export const HEADER_NAMES = Object.freeze({
  client: 'x-quarvelin-client',
  timestamp: 'x-quarvelin-timestamp',
  signature: 'x-quarvelin-signature',
});

// A copied header set verifies until its second leaves the window, so the
// window is as short as players' clocks allow (Windows sets them from a time
// server). docs/signing.md recommends this figure.
export const DEFAULT_WINDOW_SECONDS = 120;

export const SECRET_BYTES = 64;

// Fixed texts, so that logs can be matched exactly. They are for the
// server's own log: an answer that named them would tell a prober which
// check failed (and, through "too old" against "too new", the server's clock).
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

// The one body for every refused request, whatever the reason.
export const REFUSAL_BODY = 'unauthorized\n';

// Decimal seconds exactly as the client writes them: no leading zeros, no
// plus, "-0" never appears.
const TIMESTAMP_FORMAT = /^(0|-?[1-9][0-9]*)$/;
const SIGNATURE_FORMAT = /^[0-9a-f]{64}$/;

// Every value given for one header, in whatever shape it came:
// - Node's req.headers joins a repeated header's lines with ", ";
// - Node's req.headersDistinct gives every header as an array of its lines;
// - a WHATWG Headers object joins them with ", " as well;
// - a plain object or Map may hold the same header under two spellings.
// None of the three headers' valid values holds a comma, and HTTP reads a
// comma-separated value as that many lines, so a comma counts as repetition.
function headerValues(headers, name) {
  if (headers == null) return [];
  let given;
  if (headers instanceof Map) {
    given = [...headers].filter(([key]) => String(key).toLowerCase() === name).map(([, value]) => value);
  } else if (typeof headers.get === 'function') {
    const value = headers.get(name);
    given = value === null || value === undefined ? [] : [value];
  } else {
    given = Object.keys(headers).filter((key) => key.toLowerCase() === name).map((key) => headers[key]);
  }
  const values = given.flatMap((value) => (Array.isArray(value) ? value : [value]));
  if (values.some((value) => typeof value !== 'string')) {
    throw new TypeError(`verifySignature needs header values as strings or arrays of strings (${name})`);
  }
  return values.flatMap((value) => value.split(','));
}

const REPEATED = Symbol('repeated');

// The header's one value, undefined when it did not come, REPEATED when it
// came more than once.
function headerValue(headers, name) {
  const values = headerValues(headers, name);
  if (values.length === 0) return undefined;
  return values.length === 1 ? values[0] : REPEATED;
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

const isSecret = (secret) => secret instanceof Uint8Array && secret.length === SECRET_BYTES;

// One secret, or several while the studio rolls from one to the next.
function requireSecrets(secret) {
  const secrets = Array.isArray(secret) ? secret : [secret];
  if (secrets.length === 0 || !secrets.every(isSecret)) {
    throw new TypeError(`verifySignature needs the signing secret as a Buffer of ${SECRET_BYTES} bytes, ` +
      'or a non-empty array of them');
  }
  return secrets;
}

function requireWindow(windowSeconds) {
  if (!Number.isSafeInteger(windowSeconds) || windowSeconds < 0) {
    throw new TypeError('verifySignature needs windowSeconds as a whole number of seconds, 0 or more');
  }
}

const verdict = (reason) => ({ ok: reason === REASONS.verified, reason });

// The index of the secret that signed, or -1. Every secret is tried, so the
// time taken does not depend on which one matches.
function matchingSecret(secrets, timestamp, signature) {
  const given = Buffer.from(signature, 'ascii');
  let found = -1;
  secrets.forEach((secret, index) => {
    const expected = Buffer.from(expectedSignature(secret, timestamp), 'ascii');
    if (crypto.timingSafeEqual(expected, given) && found < 0) found = index;
  });
  return found;
}

// The verdict on one request's headers at the server's clock nowSeconds
// (whole seconds since 1970). secret is the 64-byte key, or a list of them
// (the current one first) while a roll-over is under way. Returns
// { ok, reason } with reason one of REASONS, ok only for "verified", which
// also says in secretIndex which secret of the list signed. "unsigned" means
// none of the three headers came; every other reason, a request that tried
// and failed.
export function verifySignature(headers, nowSeconds, { secret, windowSeconds = DEFAULT_WINDOW_SECONDS } = {}) {
  const secrets = requireSecrets(secret);
  requireWindow(windowSeconds);
  if (!Number.isSafeInteger(nowSeconds)) throw new TypeError('verifySignature needs nowSeconds as whole seconds');

  const client = headerValue(headers, HEADER_NAMES.client);
  const timestamp = headerValue(headers, HEADER_NAMES.timestamp);
  const signature = headerValue(headers, HEADER_NAMES.signature);
  const present = [client, timestamp, signature].filter((v) => v !== undefined).length;
  if (present === 0) return verdict(REASONS.unsigned);
  if (present < 3) return verdict(REASONS.incomplete);
  if ([client, timestamp, signature].includes(REPEATED)) return verdict(REASONS.repeated);

  // Every secret's HMAC is computed before any check that reads the
  // timestamp, so that how long the answer takes does not tell a timestamp
  // inside the window from one outside it.
  const wellFormed = SIGNATURE_FORMAT.test(signature);
  const secretIndex = matchingSecret(secrets, timestamp, wellFormed ? signature : '0'.repeat(64));

  if (client !== CLIENT_TAG) return verdict(REASONS.wrongClient);

  if (!TIMESTAMP_FORMAT.test(timestamp)) return verdict(REASONS.malformedTimestamp);
  const seconds = Number(timestamp);
  if (!Number.isSafeInteger(seconds)) return verdict(REASONS.malformedTimestamp);
  if (seconds < nowSeconds - windowSeconds) return verdict(REASONS.tooOld);
  if (seconds > nowSeconds + windowSeconds) return verdict(REASONS.tooNew);

  if (!wellFormed) return verdict(REASONS.malformedSignature);
  return secretIndex < 0 ? verdict(REASONS.badSignature) : { ...verdict(REASONS.verified), secretIndex };
}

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
