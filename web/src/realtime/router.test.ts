// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { random_uuid_v4, type RealtimeFrame } from './frames';
import {
  AI_ERROR_FALLBACK,
  TOPIC_AI_ERROR_FALLBACK,
  base64_encode,
  install_frame_router_deps,
  route_frame,
} from './router';
import type { FrameRouterDeps, LaterFrameType } from './routerDeps';
import { fake_router_deps } from './testing/fakeRouterDeps';

const frame = (type: string, payload: Record<string, unknown> = {}): RealtimeFrame => ({
  v: 1,
  type,
  id: random_uuid_v4(),
  ts: 1,
  payload,
});

let uninstall: (() => void) | null = null;
function install(over: Partial<FrameRouterDeps> = {}) {
  const deps = fake_router_deps(over);
  uninstall = install_frame_router_deps(deps);
  return deps;
}
afterEach(() => uninstall?.());

const callsOf = (deps: ReturnType<typeof fake_router_deps>, name: string) =>
  deps.calls.filter(([n]) => n === name).map(([, ...args]) => args);

describe('route_frame without deps', () => {
  it('drops every frame', async () => {
    await expect(route_frame(frame('auth.ok', { contacts: [] }))).resolves.toBeUndefined();
  });
});

describe('sync cursor', () => {
  it('advances over contiguous numbers, also on unknown types and ignored frames', async () => {
    const deps = install();
    deps.cursor = 4;
    await route_frame(frame('no.such.type', { seq: 5 }));
    await route_frame(frame('contacts.request_ok', { seq: 6.7 }));
    expect(deps.cursor).toBe(6);
    expect(callsOf(deps, 'repairSync')).toEqual([]);
  });

  it('leaves the cursor and repairs on a gap; older numbers change nothing', async () => {
    const deps = install({ frameHandlers: { 'msg.delivered': () => undefined } });
    deps.cursor = 4;
    await route_frame(frame('msg.delivered', { message_id: 'm', seq: 9 }));
    await route_frame(frame('msg.delivered', { message_id: 'm', seq: 3 }));
    expect(deps.cursor).toBe(4);
    expect(callsOf(deps, 'repairSync')).toHaveLength(1);
  });

  it('does not advance past a numbered message that no feature handled', async () => {
    const deps = install();
    await route_frame(frame('msg.relay', { id: 'm1', from_id: 'u2', body: 'x', seq: 1 }));
    expect(deps.cursor).toBe(0);
    expect(callsOf(deps, 'repairSync')).toEqual([]);
  });

  it('does not advance past a frame whose handler failed', async () => {
    const deps = install({
      frameHandlers: {
        'msg.relay': async () => {
          throw new Error('db closed');
        },
      },
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await route_frame(frame('msg.relay', { id: 'm1', from_id: 'u2', body: 'x', seq: 1 }));
    expect(deps.cursor).toBe(0);
  });

  it.each([['text', '5'], ['zero', 0], ['negative', -2]])('ignores a %s seq', async (_name, seq) => {
    const deps = install();
    await route_frame(frame('contacts.request_ok', { seq }));
    expect(deps.calls.filter(([n]) => n === 'advanceSyncCursor' || n === 'repairSync')).toEqual([]);
  });
});

describe('router table', () => {
  const samples: Array<[LaterFrameType, Record<string, unknown>]> = [
    ['contacts.list', { contacts: [] }],
    ['contacts.request_notify', { from_id: 'a', username: 'b' }],
    ['contacts.accepted', { contact: { user_id: 'a' } }],
    ['presence.update', { user_id: 'a', status: 'online' }],
    ['msg.ack', { message_id: 'm' }],
    ['msg.relay', { id: 'm', from_id: 'a' }],
    ['msg.edit.relay', { message_id: 'm', from_id: 'a', to_id: 'b' }],
    ['msg.delete.relay', { message_id: 'm' }],
    ['msg.delivered', { message_id: 'm' }],
    ['msg.read', { message_id: 'm' }],
    ['workspace.msg.relay', { workspace_id: 'w', topic_id: 't', id: 'm', author_id: 'a', body: 'x' }],
    ['workspace.msg.ephemeral', { workspace_id: 'w', topic_id: 't', id: 'm', author_id: 'a', body: 'x' }],
    ['workspace.msg.edit.relay', { workspace_id: 'w', topic_id: 't', message_id: 'm', author_id: 'a', body: 'x' }],
    ['workspace.msg.ack', { workspace_id: 'w', topic_id: 't', message_id: 'm', author_id: 'a', body: 'x' }],
    ['workspace.reaction.relay', { workspace_id: 'w', topic_id: 't', message_id: 'm', user_id: 'u', emoji: '👍', action: 'add' }],
    ['workspace.topicpin.relay', { workspace_id: 'w' }],
    ['workspace.msgpin.relay', { workspace_id: 'w', topic_id: 't' }],
    ['dm.msgpin.relay', { context_id: 'dm:a:b' }],
    ['call.relay', { from_id: 'a', call_id: 'c', signal: { type: 'offer' } }],
    ['call.unavailable', { call_id: 'c' }],
    ['call.ended', { from_id: 'a', call_id: 'c' }],
  ];

  it.each(samples)('delivers %s to its feature handler with extra members kept', async (type, payload) => {
    const handler = vi.fn();
    install({ frameHandlers: { [type]: handler } });
    await route_frame(frame(type, { ...payload, seq: 1 }));
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0]).toMatchObject({ ...payload, seq: 1 });
  });

  it.each(samples.map(([type]) => type))('ignores %s with a required member missing', async (type) => {
    const handler = vi.fn();
    install({ frameHandlers: { [type]: handler } });
    await route_frame(frame(type, { unrelated: true }));
    if (type === 'contacts.list') expect(handler).toHaveBeenCalledTimes(1); // every member optional
    else expect(handler).not.toHaveBeenCalled();
  });

  // Each sample with one required member given the wrong type; every member is replaced once.
  const wrongTyped = samples.flatMap(([type, payload]) =>
    Object.entries(payload)
      .filter(([, value]) => typeof value === 'string')
      .flatMap(([member]) => [
        [type, member, 42],
        [type, member, { nested: 'x' }],
        [type, member, null],
      ] as Array<[LaterFrameType, string, unknown]>),
  );

  it.each(wrongTyped)('ignores %s whose %s is %j', async (type, member, value) => {
    const handler = vi.fn();
    const deps = install({ frameHandlers: { [type]: handler } });
    const payload = samples.find(([t]) => t === type)![1];
    await route_frame(frame(type, { ...payload, [member]: value, seq: 1 }));
    expect(handler).not.toHaveBeenCalled();
    // Dropped frames leave the sync cursor where it was.
    expect(callsOf(deps, 'advanceSyncCursor')).toEqual([]);
  });

  it('keeps call frames to the owning tab', async () => {
    const handler = vi.fn();
    install({ isWsLeader: () => false, frameHandlers: { 'call.relay': handler } });
    await route_frame(frame('call.relay', { from_id: 'a', call_id: 'c', signal: {} }));
    expect(handler).not.toHaveBeenCalled();
  });

  it('refuses an array as call signal', async () => {
    const handler = vi.fn();
    install({ frameHandlers: { 'call.relay': handler } });
    await route_frame(frame('call.relay', { from_id: 'a', call_id: 'c', signal: [] }));
    expect(handler).not.toHaveBeenCalled();
  });

  it('raises board.relay with an empty payload when the frame has none', async () => {
    install();
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener('quen-board-relay', listener);
    await route_frame(frame('board.relay', { board_id: 'b', event: 'card.moved' }));
    await route_frame(frame('board.relay', { board_id: 'b', event: 'card.moved', payload: [1] }));
    await route_frame(frame('board.relay', { board_id: 'b', event: 'x', payload: { card_id: 'c' } }));
    window.removeEventListener('quen-board-relay', listener);
    expect(seen).toEqual([
      { boardId: 'b', event: 'card.moved', payload: {} },
      { boardId: 'b', event: 'card.moved', payload: {} },
      { boardId: 'b', event: 'x', payload: { card_id: 'c' } },
    ]);
  });

  it('raises page meta only with a finite revision', async () => {
    install();
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener('quen:docs-page-meta', listener);
    await route_frame(frame('vault.docs.page.meta', { vault_id: 'v', page_id: 'p', title: 'T', revision: 3 }));
    await route_frame(frame('vault.docs.page.meta', { vault_id: 'v', page_id: 'p', title: 'T', revision: '3' }));
    window.removeEventListener('quen:docs-page-meta', listener);
    expect(seen).toEqual([{ kind: 'vault', vault_id: 'v', page_id: 'p', title: 'T', revision: 3 }]);
  });
});

describe('auth.challenge', () => {
  const keys = {
    userId: 'u-self',
    edPublicKey: new Uint8Array([1, 2, 3]),
    edSecretKey: new Uint8Array(64).fill(7),
    xPublicKey: new Uint8Array([4, 5, 6]),
  };

  it('answers with user id and token only when the device holds no keys', async () => {
    const deps = install();
    await route_frame(frame('auth.challenge', { nonce: 42 }));
    const [[type, payload]] = callsOf(deps, 'sendRealtimeCommand');
    expect(type).toBe('auth.response');
    expect(payload).toEqual({ user_id: 'u-self', access_token: 'token-1' });
    expect(callsOf(deps, 'setBoot')).toEqual([['auth', 'active', 'signing challenge']]);
  });

  it('signs the decoded nonce and sends the keys in Base64', async () => {
    const signed: Array<[Uint8Array, Uint8Array]> = [];
    const deps = install({
      getKeys: () => keys,
      signDetached: (message, secret) => {
        signed.push([message, secret]);
        return new Uint8Array([9, 9]);
      },
    });
    await route_frame(frame('auth.challenge', { nonce: base64_encode(new Uint8Array([10, 20, 30, 40])) }));
    expect(signed).toEqual([[new Uint8Array([10, 20, 30, 40]), keys.edSecretKey]]);
    expect(callsOf(deps, 'sendRealtimeCommand')[0][1]).toEqual({
      user_id: 'u-self',
      access_token: 'token-1',
      public_key_ed: 'AQID',
      public_key_x: 'BAUG',
      signature: 'CQk=',
    });
  });

  it.each([
    ['a nonce that is not text', { nonce: 5 }],
    ['no nonce', {}],
  ])('with keys and %s sends nothing', async (_name, payload) => {
    const deps = install({ getKeys: () => keys });
    await route_frame(frame('auth.challenge', payload));
    expect(callsOf(deps, 'sendRealtimeCommand')).toEqual([]);
  });

  it('ends the session instead of answering when no token is stored', async () => {
    const deps = install({ getToken: () => null });
    await route_frame(frame('auth.challenge', { nonce: 'AAAA' }));
    expect(callsOf(deps, 'invalidateSession')).toHaveLength(1);
    expect(callsOf(deps, 'sendRealtimeCommand')).toEqual([]);
  });

  it('ignores the challenge without an identity record', async () => {
    const deps = install({ getIdentityRow: () => null });
    await route_frame(frame('auth.challenge', { nonce: 'AAAA' }));
    expect(deps.calls).toEqual([]);
  });

  it('reports a refused send and a failed signature on the boot item', async () => {
    const refused = install({ sendRealtimeCommand: () => false });
    await route_frame(frame('auth.challenge', { nonce: 'AAAA' }));
    expect(callsOf(refused, 'setBoot').at(-1)).toEqual(['auth', 'error', 'не удалось отправить auth (ws closed?)']);
    uninstall?.();

    const broken = install({ getKeys: () => keys });
    await route_frame(frame('auth.challenge', { nonce: 'not base64!' }));
    expect(callsOf(broken, 'setBoot').at(-1)).toEqual(['auth', 'error', 'ошибка подписи: nonce is not Base64']);
  });
});

describe('auth.ok', () => {
  it('logs the relay in, says online and hides the overlay after 900 ms', async () => {
    const deps = install();
    await route_frame(frame('auth.ok', { contacts: [{ user_id: 'c1' }], incoming_contact_requests: [{ from_id: 'x', username: 'y' }], avatar: null, avatar_url: 'a.png' }));
    const names = deps.calls.map(([name]) => name);
    expect(callsOf(deps, 'replaceStoredContacts')).toEqual([[[{ user_id: 'c1' }]]]);
    expect(callsOf(deps, 'dispatchRelay')).toEqual([
      [{ type: 'set-authenticated', authenticated: true }],
      [{ type: 'set-socket-logged-in', socketLoggedIn: true }],
    ]);
    expect(callsOf(deps, 'sendRealtimeCommand')[0].slice(0, 2)).toEqual(['presence.update', { status: 'online' }]);
    expect(callsOf(deps, 'hideBoot')).toEqual([[900]]);
    expect(names.indexOf('notifyContactsChanged')).toBeLessThan(names.indexOf('repairSync'));
    expect(names.indexOf('repairSync')).toBeLessThan(names.indexOf('ensurePushRegistration'));
  });

  it('keeps the stored contacts when the frame carries no list, and empties them for an empty one', async () => {
    const deps = install({ wasReloadedByUpdate: () => true });
    await route_frame(frame('auth.ok', {}));
    expect(callsOf(deps, 'replaceStoredContacts')).toEqual([]);
    expect(callsOf(deps, 'dispatchRelay')).toHaveLength(2);
    expect(callsOf(deps, 'hideBoot')).toEqual([[0]]);
    await route_frame(frame('auth.ok', { contacts: [] }));
    expect(callsOf(deps, 'replaceStoredContacts')).toEqual([[[]]]);
  });
});

describe('sys.error', () => {
  const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
  it.each([
    ['MSG_NOT_CONTACT with a message id', { code: 'MSG_NOT_CONTACT', message: 'x', replyTo: ID }, ['failOutgoingMessage', ID]],
    ['MSG_NOT_CONTACT with a short id', { code: 'MSG_NOT_CONTACT', message: 'no contact', replyTo: 'abc' }, ['dispatchChat', { type: 'set-error', error: 'MSG_NOT_CONTACT: no contact' }]],
    ['version too low', { code: 'CLIENT_VERSION_TOO_LOW', min_version: '5.0.0', update_url: 'https://u' }, ['applyVersionBlock', { code: 'CLIENT_VERSION_TOO_LOW', minVersion: '5.0.0', updateUrl: 'https://u' }]],
    ['version required without details', { code: 'CLIENT_VERSION_REQUIRED' }, ['applyVersionBlock', { code: 'CLIENT_VERSION_REQUIRED', minVersion: '0.0.0', updateUrl: null }]],
    ['expired challenge', { code: 'AUTH_CHALLENGE_EXPIRED' }, ['invalidateSession']],
    ['invalid token', { code: 'AUTH_INVALID_TOKEN', message: 'x' }, ['invalidateSession']],
    ['not found, other text', { code: 'MSG_NOT_FOUND', message: 'gone' }, ['dispatchChat', { type: 'set-error', error: 'MSG_NOT_FOUND: gone' }]],
    ['no code, no message', {}, ['dispatchChat', { type: 'set-error', error: '?: ошибка' }]],
  ])('%s', async (_name, payload, expected) => {
    const deps = install();
    await route_frame(frame('sys.error', payload));
    expect(deps.calls).toContainEqual(expected);
  });

  it.each(['already read', 'already delivered'])('is silent for MSG_NOT_FOUND "%s"', async (text) => {
    const deps = install();
    await route_frame(frame('sys.error', { code: 'MSG_NOT_FOUND', message: `message ${text}` }));
    expect(deps.calls).toEqual([]);
  });

  it('clears the error line when it fails a refused message', async () => {
    const deps = install();
    await route_frame(frame('sys.error', { code: 'MSG_NOT_CONTACT', replyTo: ID }));
    expect(callsOf(deps, 'dispatchChat')).toEqual([[{ type: 'set-error', error: null }]]);
  });
});

describe('AI streams and studio jobs', () => {
  it('passes only known model tiers and text urls', async () => {
    const deps = install({ getMessageAiSurface: async () => 'studio_vessa' as const });
    await route_frame(frame('ai.reply.start', { stream_id: 's', source_message_id: 'm', reply_message_id: 'r', model_tier: 'huge' }));
    await route_frame(frame('ai.reply.status', { stream_id: 's', source_message_id: 'm', tool: 'web', urls: ['a', 1, 'b'] }));
    await route_frame(frame('ai.reply.done', { stream_id: 's', source_message_id: 'm', reply_message_id: 'r', model_tier: 'premium' }));
    expect(callsOf(deps, 'dispatchChat')).toEqual([
      [{ type: 'ai-reply-stream-start', streamId: 's', sourceMessageId: 'm', replyMessageId: 'r', surface: 'studio_vessa' }],
      [{ type: 'ai-reply-stream-status', streamId: 's', sourceMessageId: 'm', tool: 'web', urls: ['a', 'b'], at: 1_000 }],
      [{ type: 'ai-reply-stream-done', streamId: 's', sourceMessageId: 'm', replyMessageId: 'r', modelTier: 'premium', at: 1_000 }],
    ]);
  });

  it.each([
    ['ai.reply.error', { message: '   ' }, AI_ERROR_FALLBACK],
    ['ai.reply.error', { message: ' limit reached ' }, 'limit reached'],
    ['workspace.ai.reply.error', {}, TOPIC_AI_ERROR_FALLBACK],
  ])('%s %j shows "%s"', async (type, payload, text) => {
    const deps = install();
    await route_frame(frame(type, payload));
    expect(callsOf(deps, 'dispatchChat').at(-1)).toEqual([{ type: 'set-error', error: text }]);
  });

  it.each([
    ['upscale', 'upscale'],
    ['bg_remove', 'bg_remove'],
    ['remix', 'generate'],
    [undefined, 'generate'],
  ])('stores job_type %s as %s', async (given, stored) => {
    const deps = install();
    await route_frame(frame('studio.job.queued', { job_id: 'j', job_type: given, created_at: 0, preset_id: '' }));
    const [[action]] = callsOf(deps, 'dispatchStudio') as Array<[{ job: Record<string, unknown> }]>;
    expect(action.job).toMatchObject({
      id: 'j',
      status: 'queued',
      job_type: stored,
      tier: 'nano',
      aspect_ratio: '1:1',
      preset_id: null,
      created_at: '1970-01-01T00:00:00.000Z',
    });
  });

  it('reloads the job list quietly when a finished job is unknown', async () => {
    const known = install({ getStudioJobs: () => [{ id: 'j' }] });
    await route_frame(frame('studio.job.failed', { job_id: 'j' }));
    expect(callsOf(known, 'refreshStudioJobs')).toEqual([]);
    expect(callsOf(known, 'dispatchStudio')[0][0]).toMatchObject({ id: 'j', patch: { status: 'failed', error_message: 'Ошибка' } });
    uninstall?.();
    const unknown = install();
    await route_frame(frame('studio.job.cancelled', { job_id: 'j' }));
    expect(callsOf(unknown, 'refreshStudioJobs')).toHaveLength(1);
  });
});
