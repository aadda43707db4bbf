import { describe, expect, it, vi } from 'vitest';
import { make_oauth_api } from './oauthApi';

type Answer = { status: number; body?: unknown };

function api_answering(answer: Answer) {
  const fetch = vi.fn(async (_url: string, _init: RequestInit) => {
    const text = answer.body === undefined ? '' : typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body);
    return new Response(answer.status === 202 || text ? text : null, { status: answer.status });
  });
  const api = make_oauth_api({
    fetch,
    url: (path) => `http://svc${path}`,
    withVersionHeader: (headers) => ({ ...headers, 'X-Quen-Client-Version': '4.2.18' }),
  });
  return { api, fetch };
}

const session = { access_token: 'T', user_id: 'u1', email: 'a@b.c', username: 'ann', created: true };

describe('OAuth calls', () => {
  it('sends the exchange with the version header and answers the provider token', async () => {
    const { api, fetch } = api_answering({ status: 200, body: { access_token: 'PT', token_type: 'Bearer' } });
    const token = await api.exchange('google', { code: 'C', code_verifier: 'V', redirect_uri: 'http://o' });
    expect(token).toBe('PT');
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('http://svc/api/oauth/google/exchange');
    expect(JSON.parse(init.body as string)).toEqual({ code: 'C', code_verifier: 'V', redirect_uri: 'http://o' });
    expect((init.headers as Record<string, string>)['X-Quen-Client-Version']).toBe('4.2.18');
  });

  it('sends the legal acceptance with the sign-up only when given', async () => {
    const { api, fetch } = api_answering({ status: 200, body: session });
    expect(await api.signup('yandex', 'PT', null)).toEqual(session);
    expect(JSON.parse(fetch.mock.calls[0][1].body as string)).toEqual({ access_token: 'PT' });
    await api.signup('yandex', 'PT', { terms: true });
    expect(JSON.parse(fetch.mock.calls[1][1].body as string)).toEqual({ access_token: 'PT', legal_accepted: { terms: true } });
  });

  it('starts a hand-off with the bare text "{}" and no version header', async () => {
    const { api, fetch } = api_answering({ status: 200, body: { id: 'I', secret: 'S', expires_at: '2026-12-16T10:05:00.000Z' } });
    expect(await api.startHandoff()).toEqual({ id: 'I', secret: 'S', expires_at: '2026-12-16T10:05:00.000Z' });
    const init = fetch.mock.calls[0][1];
    expect(init.body).toBe('{}');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
  });

  it('reads a 202 consume answer as "not yet" and a session answer as the session', async () => {
    expect(await api_answering({ status: 202, body: { status: 'pending' } }).api.consumeHandoff('I', 'S')).toEqual({ status: 'pending' });
    expect(await api_answering({ status: 200, body: session }).api.consumeHandoff('I', 'S')).toEqual({ status: 'signed-in', session });
  });

  it.each([
    ['exchange', 400, { error: 'INVALID_GRANT' }, 'INVALID_GRANT'],
    ['exchange', 502, '<html>bad gateway</html>', 'google exchange failed (502)'],
    ['exchange', 200, { token_type: 'Bearer' }, 'google exchange failed (200)'],
    ['signup', 403, { error: 'REGISTRATION_CLOSED' }, 'REGISTRATION_CLOSED'],
    ['signup', 500, {}, 'google signup failed (500)'],
    ['signup', 200, { ...session, username: 7 }, 'google signup failed (200)'],
    ['start', 429, { error: 'RATE_LIMIT' }, 'RATE_LIMIT'],
    ['start', 503, undefined, 'desktop oauth handoff start failed (503)'],
    ['start', 200, { id: 'I', secret: 'S' }, 'desktop oauth handoff start invalid'],
    ['complete', 409, { error: 'HANDOFF_ALREADY_COMPLETED' }, 'HANDOFF_ALREADY_COMPLETED'],
    ['complete', 500, [], 'desktop oauth handoff complete failed (500)'],
    ['consume', 410, { error: 'HANDOFF_EXPIRED' }, 'HANDOFF_EXPIRED'],
    ['consume', 404, { error: '' }, 'desktop oauth handoff consume failed (404)'],
    ['consume', 200, { access_token: 'T', user_id: 'u1' }, 'desktop oauth handoff consume invalid'],
  ])('%s answered %i %j fails with "%s"', async (call, status, body, text) => {
    const { api } = api_answering({ status, body });
    const run = {
      exchange: () => api.exchange('google', { code: 'C', code_verifier: 'V', redirect_uri: 'R' }),
      signup: () => api.signup('google', 'PT', null),
      start: () => api.startHandoff(),
      complete: () => api.completeHandoff('I', 'T'),
      consume: () => api.consumeHandoff('I', 'S'),
    }[call as 'exchange'];
    await expect(run()).rejects.toMatchObject({ message: text });
  });
});
