// Whose messages these are: the identity's user id when the device holds the keys, otherwise the
// subject of the bearer token (the service puts the user id there).

function base64url_to_text(part: string): string | null {
  const standard = part.replace(/-/g, '+').replace(/_/g, '/');
  const padded = standard + '='.repeat((4 - (standard.length % 4)) % 4);
  try {
    const binary = atob(padded);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

/** The `sub` claim of a token's payload, read without verifying it; null when there is none. */
export function token_subject(token: string | null | undefined): string | null {
  if (typeof token !== 'string') return null;
  const parts = token.split('.');
  if (parts.length < 2 || parts[1] === '') return null;
  const json = base64url_to_text(parts[1]);
  if (json === null) return null;
  try {
    const payload: unknown = JSON.parse(json);
    const sub = typeof payload === 'object' && payload !== null ? (payload as { sub?: unknown }).sub : undefined;
    return typeof sub === 'string' && sub.length > 0 ? sub : null;
  } catch {
    return null;
  }
}

export function own_user_id(keys: { userId: string } | null, token: string | null): string | null {
  if (keys && keys.userId) return keys.userId;
  return token_subject(token);
}
