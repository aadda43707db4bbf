// The code both sides of a desktop hand-off show, so the person in the browser confirms only a
// hand-off that their own desktop started: the first 6 characters of the upper-case hex SHA-256
// of the hand-off id.

export async function handoff_confirmation_code(handoffId: string): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(handoffId)));
  return Array.from(digest.slice(0, 3), (byte) => byte.toString(16).padStart(2, '0'))
    .join('')
    .toUpperCase();
}
