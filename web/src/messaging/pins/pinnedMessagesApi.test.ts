// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TOKEN_KEY } from '../../session';
import { list_pinned_messages, pin_message } from './pinnedMessagesApi';

function stub_service(...answers: Array<{ status: number; body?: unknown }>) {
  let calls = 0;
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => {
      const answer = answers[Math.min(calls, answers.length - 1)];
      calls += 1;
      return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status });
    }),
  );
  return () => calls;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(TOKEN_KEY, 'token-1');
});
afterEach(() => vi.unstubAllGlobals());

describe('pinned-message calls', () => {
  it('fail with "нет токена" before any request when no token is stored', async () => {
    localStorage.clear();
    const calls = stub_service({ status: 200 });
    await expect(list_pinned_messages({ context_type: 'vault', context_id: 'vault:v' })).rejects.toThrow('нет токена');
    expect(calls()).toBe(0);
  });

  it('fails a message pin without its record with "pin: empty", and a refusal with its code', async () => {
    stub_service({ status: 200, body: {} }, { status: 404, body: { error: 'NOT_FOUND' } });
    const context = { context_type: 'dm' as const, context_id: 'dm:a:b' };
    await expect(pin_message(context, 'm')).rejects.toThrow('pin: empty');
    await expect(pin_message(context, 'm')).rejects.toThrow(/^NOT_FOUND$/);
  });
});
