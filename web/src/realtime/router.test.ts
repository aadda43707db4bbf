// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { random_uuid_v4, type RealtimeFrame } from './frames';
import { frame_owners, register_frame_handlers, type OwnedFrameType } from './frameOwners';
import { register_login_steps } from './loginSteps';
import { bytes_to_base64 } from '../host';
import { install_frame_router_deps, route_frame } from './router';
import type { FrameRouterDeps } from './routerDeps';
import { register_sync_cursor } from './syncCursor';
import { fake_router_deps, memory_sync_cursor } from './testing/fakeRouterDeps';

const frame = (type: string, payload: Record<string, unknown> = {}): RealtimeFrame => ({
  v: 1,
  type,
  id: random_uuid_v4(),
  ts: 1,
  payload,
});

const removals: Array<() => void> = [];
function install(over: Partial<FrameRouterDeps> = {}) {
  const deps = fake_router_deps(over);
  removals.push(install_frame_router_deps(deps));
  return deps;
}
function handle(handlers: Parameters<typeof register_frame_handlers>[1], owner = 'test') {
  removals.push(register_frame_handlers(owner, handlers));
}
function keep_cursor(start = 0) {
  const cursor = memory_sync_cursor(start);
  removals.push(register_sync_cursor('test', cursor));
  return cursor;
}
afterEach(() => {
  while (removals.length > 0) removals.pop()?.();
});

const callsOf = (deps: ReturnType<typeof fake_router_deps>, name: string) =>
  deps.calls.filter(([n]) => n === name).map(([, ...args]) => args);

describe('route_frame without deps', () => {
  it('drops every frame', async () => {
    await expect(route_frame(frame('auth.ok', { contacts: [] }))).resolves.toBeUndefined();
  });
});

describe('frame owners', () => {
  it('refuses a second owner of a type, naming both, and lets the type go with its owner', () => {
    handle({ 'msg.relay': () => undefined }, 'messaging');
    expect(() => register_frame_handlers('contacts', { 'presence.update': () => undefined, 'msg.relay': () => undefined })).toThrow(
      'frame "msg.relay" is handled by messaging, not contacts',
    );
    // Nothing of the refused registration stays.
    expect(frame_owners().get('presence.update')).toBeUndefined();
    removals.pop()?.();
    expect(frame_owners().get('msg.relay')).toBeUndefined();
  });
});

describe('sync cursor', () => {
  it('advances over contiguous numbers, also on unknown types and handled frames', async () => {
    install();
    const cursor = keep_cursor(4);
    handle({ 'contacts.request_ok': () => undefined });
    await route_frame(frame('no.such.type', { seq: 5 }));
    await route_frame(frame('contacts.request_ok', { seq: 6.7 }));
    expect(cursor.value).toBe(6);
    expect(cursor.repairs).toBe(0);
  });

  it('leaves the cursor and repairs on a gap; older numbers change nothing', async () => {
    install();
    const cursor = keep_cursor(4);
    handle({ 'msg.delivered': () => undefined });
    await route_frame(frame('msg.delivered', { message_id: 'm', seq: 9 }));
    await route_frame(frame('msg.delivered', { message_id: 'm', seq: 3 }));
    expect(cursor.value).toBe(4);
    expect(cursor.repairs).toBe(1);
  });

  it('does not advance past a numbered message that nobody handled', async () => {
    install();
    const cursor = keep_cursor();
    await route_frame(frame('msg.relay', { id: 'm1', from_id: 'u2', body: 'x', seq: 1 }));
    expect(cursor.value).toBe(0);
    expect(cursor.repairs).toBe(0);
  });

  it('does not advance past a frame whose handler failed', async () => {
    install();
    const cursor = keep_cursor();
    handle({
      'msg.relay': async () => {
        throw new Error('db closed');
      },
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await route_frame(frame('msg.relay', { id: 'm1', from_id: 'u2', body: 'x', seq: 1 }));
    expect(cursor.value).toBe(0);
  });

  it.each([['text', '5'], ['zero', 0], ['negative', -2]])('ignores a %s seq', async (_name, seq) => {
    install();
    const cursor = keep_cursor();
    handle({ 'contacts.request_ok': () => undefined });
    await route_frame(frame('contacts.request_ok', { seq }));
    expect(cursor.moves).toEqual([]);
    expect(cursor.repairs).toBe(0);
  });
});

describe('router table', () => {
  const samples: Array<[OwnedFrameType, Record<string, unknown>]> = [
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
    ['board.relay', { board_id: 'b', event: 'card.moved', payload: { card_id: 'c' } }],
  ];

  it.each(samples)('delivers %s to its owner with extra members kept', async (type, payload) => {
    const handler = vi.fn();
    install();
    handle({ [type]: handler });
    await route_frame(frame(type, { ...payload, seq: 1 }));
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler.mock.calls[0][0]).toMatchObject({ ...payload, seq: 1 });
  });

  it.each(samples.map(([type]) => type))('ignores %s with a required member missing', async (type) => {
    const handler = vi.fn();
    install();
    handle({ [type]: handler });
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
      ] as Array<[OwnedFrameType, string, unknown]>),
  );

  it.each(wrongTyped)('ignores %s whose %s is %j', async (type, member, value) => {
    const handler = vi.fn();
    install();
    const cursor = keep_cursor();
    handle({ [type]: handler });
    const payload = samples.find(([t]) => t === type)![1];
    await route_frame(frame(type, { ...payload, [member]: value, seq: 1 }));
    expect(handler).not.toHaveBeenCalled();
    // Dropped frames leave the sync cursor where it was.
    expect(cursor.moves).toEqual([]);
  });

  it('keeps call frames to the owning tab', async () => {
    const handler = vi.fn();
    install({ isWsLeader: () => false });
    handle({ 'call.relay': handler });
    await route_frame(frame('call.relay', { from_id: 'a', call_id: 'c', signal: {} }));
    expect(handler).not.toHaveBeenCalled();
  });

  it('refuses an array as call signal', async () => {
    const handler = vi.fn();
    install();
    handle({ 'call.relay': handler });
    await route_frame(frame('call.relay', { from_id: 'a', call_id: 'c', signal: [] }));
    expect(handler).not.toHaveBeenCalled();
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
    await route_frame(frame('auth.challenge', { nonce: bytes_to_base64(new Uint8Array([10, 20, 30, 40])) }));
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
    removals.pop()?.();

    const broken = install({ getKeys: () => keys });
    await route_frame(frame('auth.challenge', { nonce: 'not base64!' }));
    expect(callsOf(broken, 'setBoot').at(-1)).toEqual(['auth', 'error', 'ошибка подписи: nonce is not Base64']);
  });
});

describe('auth.ok', () => {
  it('stores what the frame carries, logs the relay in, says online, hides the overlay after 900 ms, then runs the ready steps', async () => {
    const deps = install();
    const order: string[] = [];
    removals.push(
      register_login_steps('contacts', {
        store: async (payload) => {
          order.push(`store ${JSON.stringify(payload.contacts)}`);
        },
        ready: () => void order.push('contacts ready'),
      }),
    );
    removals.push(register_login_steps('messaging', { ready: async () => void order.push('messaging ready') }));
    const relayed = vi.fn((action: unknown) => order.push(`relay ${JSON.stringify(action)}`));
    deps.dispatchRelay = relayed;
    await route_frame(frame('auth.ok', { contacts: [{ user_id: 'c1' }], avatar: null, avatar_url: 'a.png' }));
    expect(order).toEqual([
      'store [{"user_id":"c1"}]',
      'relay {"type":"set-authenticated","authenticated":true}',
      'relay {"type":"set-socket-logged-in","socketLoggedIn":true}',
      'contacts ready',
      'messaging ready',
    ]);
    expect(callsOf(deps, 'setMyAvatarUrls')).toEqual([[null, 'a.png']]);
    expect(callsOf(deps, 'sendRealtimeCommand')[0].slice(0, 2)).toEqual(['presence.update', { status: 'online' }]);
    expect(callsOf(deps, 'hideBoot')).toEqual([[900]]);
  });

  it('logs in though a step fails, and hides the overlay at once after an update reload', async () => {
    const deps = install({ wasReloadedByUpdate: () => true });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    removals.push(
      register_login_steps('contacts', {
        store: async () => {
          throw new Error('database closed');
        },
      }),
    );
    await route_frame(frame('auth.ok', {}));
    expect(callsOf(deps, 'dispatchRelay')).toHaveLength(2);
    expect(callsOf(deps, 'hideBoot')).toEqual([[0]]);
  });
});

describe('sys.error', () => {
  it.each([
    ['version too low', { code: 'CLIENT_VERSION_TOO_LOW', min_version: '5.0.0', update_url: 'https://u' }, ['applyVersionBlock', { code: 'CLIENT_VERSION_TOO_LOW', minVersion: '5.0.0', updateUrl: 'https://u' }]],
    ['version required without details', { code: 'CLIENT_VERSION_REQUIRED' }, ['applyVersionBlock', { code: 'CLIENT_VERSION_REQUIRED', minVersion: '0.0.0', updateUrl: null }]],
    ['expired challenge', { code: 'AUTH_CHALLENGE_EXPIRED' }, ['invalidateSession']],
    ['invalid token', { code: 'AUTH_INVALID_TOKEN', message: 'x' }, ['invalidateSession']],
  ])('ends the session itself on %s, and its owner never hears of it', async (_name, payload, expected) => {
    const deps = install();
    const owner = vi.fn();
    handle({ 'sys.error': owner });
    await route_frame(frame('sys.error', payload));
    expect(deps.calls).toEqual([expected]);
    expect(owner).not.toHaveBeenCalled();
  });

  it('hands every other error to its owner', async () => {
    install();
    const owner = vi.fn();
    handle({ 'sys.error': owner });
    await route_frame(frame('sys.error', { code: 'MSG_NOT_FOUND', message: 'gone' }));
    expect(owner.mock.calls[0][0]).toEqual({ code: 'MSG_NOT_FOUND', message: 'gone' });
  });
});
