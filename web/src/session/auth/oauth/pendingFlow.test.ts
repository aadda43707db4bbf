import { describe, expect, it } from 'vitest';
import { OAUTH_PENDING_KEY, save_oauth_pending, take_oauth_pending, type FlowStorage } from './pendingFlow';

function memory_storage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  const storage: FlowStorage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
  };
  return { storage, items };
}

const valid = { provider: 'yandex', state: 'S', codeVerifier: 'V', legalAccepted: { version: '2026-04-17' }, desktopHandoffId: 'H' };

describe('the pending OAuth record', () => {
  it('comes back as saved, once: reading removes it', () => {
    const { storage, items } = memory_storage();
    save_oauth_pending(storage, { provider: 'yandex', state: 'S', codeVerifier: 'V', legalAccepted: valid.legalAccepted, desktopHandoffId: 'H' });
    expect(take_oauth_pending(storage)).toEqual(valid);
    expect(items.has(OAUTH_PENDING_KEY)).toBe(false);
    expect(take_oauth_pending(storage)).toBeNull();
  });

  it.each([
    ['another provider', { ...valid, provider: 'github' }],
    ['a provider that is not text', { ...valid, provider: ['google'] }],
    ['no state', { ...valid, state: undefined }],
    ['a state that is a number', { ...valid, state: 42 }],
    ['no verifier', { ...valid, codeVerifier: null }],
    ['an array', [valid]],
    ['a bare text', 'google'],
  ])('counts a record with %s as absent, and still removes it', (_case, record) => {
    const { storage, items } = memory_storage({ [OAUTH_PENDING_KEY]: JSON.stringify(record) });
    expect(take_oauth_pending(storage)).toBeNull();
    expect(items.has(OAUTH_PENDING_KEY)).toBe(false);
  });

  it('counts text that is not JSON as absent', () => {
    const { storage } = memory_storage({ [OAUTH_PENDING_KEY]: '{"provider":"google",' });
    expect(take_oauth_pending(storage)).toBeNull();
  });

  it.each([
    ['empty', '', null],
    ['a number', 7, null],
    ['missing', undefined, null],
    ['markup, kept as text', '<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
  ])('reads a hand-off id that is %s', (_case, desktopHandoffId, expected) => {
    const { storage } = memory_storage({ [OAUTH_PENDING_KEY]: JSON.stringify({ ...valid, desktopHandoffId }) });
    expect(take_oauth_pending(storage)?.desktopHandoffId).toBe(expected);
  });

  it('gives no record where storage itself fails', () => {
    const failing: FlowStorage = {
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
      setItem: () => {},
      removeItem: () => {},
    };
    expect(take_oauth_pending(failing)).toBeNull();
  });
});
