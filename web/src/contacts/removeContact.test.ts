// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { clear_session_token, set_session_token } from '../session';
import { remove_contact, service_contact_removal, type ContactRemovalEnv } from './removeContact';

afterEach(() => {
  vi.unstubAllGlobals();
  clear_session_token();
});

function env(overrides: Partial<ContactRemovalEnv> = {}) {
  const log: string[] = [];
  const value: ContactRemovalEnv = {
    deleteOnService: async (id) => void log.push(`service ${id}`),
    deleteStored: async (id) => void log.push(`stored ${id}`),
    notifyContactsChanged: () => void log.push('notice'),
    refreshContacts: async () => void log.push('refresh'),
    ...overrides,
  };
  return { log, value };
}

describe('ending a contact', () => {
  it('asks the service first, then drops the stored row, tells the other tabs and reads the list again', async () => {
    const { log, value } = env();
    await remove_contact('u1', value);
    expect(log).toEqual(['service u1', 'stored u1', 'notice', 'refresh']);
  });

  it('keeps the stored row when the service refuses', async () => {
    const { log, value } = env({ deleteOnService: () => Promise.reject(new Error('NOT_FOUND')) });
    await expect(remove_contact('u1', value)).rejects.toThrow('NOT_FOUND');
    expect(log).toEqual([]);
  });

  it.each([
    ['the service\'s code', 404, '{"error":"NOT_FOUND"}', 'NOT_FOUND'],
    ['the status when the answer carries no code', 502, '<html>bad gateway</html>', 'remove contact (502)'],
    ['the status for an empty code', 500, '{"error":""}', 'remove contact (500)'],
  ])('a refusal reads as %s', async (_, status, body, text) => {
    const fetch = vi.fn(async () => new Response(body, { status }));
    vi.stubGlobal('fetch', fetch);
    set_session_token('T');
    await expect(service_contact_removal(() => undefined, async () => undefined).deleteOnService('a/../b?x')).rejects.toThrow(text);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(init.method).toBe('DELETE');
    expect(new Headers(init.headers).get('Authorization')).toBe('Bearer T');
    // The id stays one path segment whatever it holds.
    expect(url).toMatch(/\/api\/contacts\/a%2F\.\.%2Fb%3Fx$/);
  });
});
