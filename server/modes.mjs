// The server's modes, switched at run time through the control endpoint so a
// test can show the client each way the game's origin can fail.
//   normal        every request verified; the game served
//   outage        the game's origin refuses connections; open ones are dropped
//   error500      the game's document answers 500 (after its verdict)
//   wrong-secret  verification uses a different secret: every signed request
//                 gets 401 (its reason, "bad signature", in the log)
export const MODES = Object.freeze(['normal', 'outage', 'error500', 'wrong-secret']);

// Differs from the real secret in every byte, so no signature can match both.
export function wrongSecretFor(secret) {
  return Buffer.from(secret.map((byte) => byte ^ 0xff));
}
