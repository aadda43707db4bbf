import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { handoff_confirmation_code } from './handoffCode';
import { make_pkce_values } from './pkce';

const BASE64URL_43 = /^[A-Za-z0-9_-]{43}$/;

describe('PKCE values', () => {
  it('makes a 43-character verifier and state and the S256 challenge of the verifier', async () => {
    const values = await make_pkce_values();
    expect(values.codeVerifier).toMatch(BASE64URL_43);
    expect(values.state).toMatch(BASE64URL_43);
    expect(values.codeChallenge).toBe(createHash('sha256').update(values.codeVerifier).digest('base64url'));
  });

  it('never repeats a verifier or a state', async () => {
    const runs = await Promise.all(Array.from({ length: 20 }, () => make_pkce_values()));
    expect(new Set(runs.flatMap((run) => [run.codeVerifier, run.state])).size).toBe(40);
  });
});

describe('hand-off confirmation code', () => {
  it('is the first six upper-case hex digits of the SHA-256 of the id', async () => {
    const id = 'k3Jd0s-Qx9_aZ1bC2dE3fG';
    const expected = createHash('sha256').update(id).digest('hex').slice(0, 6).toUpperCase();
    expect(await handoff_confirmation_code(id)).toBe(expected);
  });

  it('is six characters for any id, markup and long ids included', async () => {
    for (const id of ['<script>alert(1)</script>', 'я'.repeat(100_000), ' ']) {
      expect(await handoff_confirmation_code(id)).toMatch(/^[0-9A-F]{6}$/);
    }
  });
});
