// PKCE values (RFC 7636, S256) and the state: 32 random bytes each in unpadded base64url, the
// challenge the unpadded base64url SHA-256 of the verifier's text.
import { calculatePKCECodeChallenge, generateRandomCodeVerifier, generateRandomState } from 'oauth4webapi';

export type PkceValues = { codeVerifier: string; codeChallenge: string; state: string };

export async function make_pkce_values(): Promise<PkceValues> {
  const codeVerifier = generateRandomCodeVerifier();
  return { codeVerifier, codeChallenge: await calculatePKCECodeChallenge(codeVerifier), state: generateRandomState() };
}
