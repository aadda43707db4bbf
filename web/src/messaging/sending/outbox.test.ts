import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { make_text_envelope } from '../envelope';
import { fake_messaging_env, type FakeMessagingEnv } from '../testing/fakeMessagingEnv';
import type { OutboxEntry } from '../types';

type Store = typeof import('../messageStore');
let store: Store;
let direct: typeof import('./directSend');
let topic: typeof import('./topicSend');
let flush: typeof import('./flushOutbox');
let retry: typeof import('./retry');
let env: FakeMessagingEnv;

const PEER = '00000000-0000-4000-8000-0000000000aa';

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  vi.resetModules();
  (await import('../db')).setActiveUserId('me');
  store = await import('../messageStore');
  direct = await import('./directSend');
  topic = await import('./topicSend');
  flush = await import('./flushOutbox');
  retry = await import('./retry');
  await store.put_contact({ user_id: PEER, username: 'peer' });
  env = fake_messaging_env();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

const sent_ids = (type: string) => env.frames.filter((f) => f.type === type).map((f) => f.id);

describe('direct messages and the outbox', () => {
  it('refuses a peer that is not a contact before storing anything', async () => {
    expect(await direct.send_direct(env, '00000000-0000-4000-8000-0000000000bb', make_text_envelope('hi'))).toBe('not-stored');
    expect(await store.outbox_list()).toEqual([]);
    expect(env.frames).toEqual([]);
  });

  it('keeps a message the socket took in the outbox until its acknowledgement, untouched by passes during the grace time', async () => {
    expect(await direct.send_direct(env, PEER, make_text_envelope('hi'))).toBe('sent');
    const [entry] = await store.outbox_list();
    expect(entry).toMatchObject({ kind: 'dm', attempts: 0, nextAttemptAt: env.clock + 10_000 });
    await flush.flush_outbox(env);
    expect(sent_ids('msg.send')).toEqual([entry.id]);
    // After the grace time nothing acknowledged it: the flusher sends it again with the same id.
    env.clock += 10_001;
    await flush.flush_outbox(env);
    await flush.flush_outbox(env);
    expect(sent_ids('msg.send')).toEqual([entry.id, entry.id, entry.id]);
    expect(await store.outbox_get(entry.id)).toBeDefined();
  });

  it('queues a message sent while the socket is down and sends it, with the same id, at the first pass after it returns', async () => {
    env.socketTakes = false;
    expect(await direct.send_direct(env, PEER, make_text_envelope('offline'))).toBe('queued');
    expect(env.getState().lastError).toBe('Реле недоступно — сообщение сохранено локально и отправится после переподключения');
    const [entry] = await store.outbox_list();
    expect(await store.get_message(entry.id)).toMatchObject({ pending: true, queued: true });
    env.socketTakes = true;
    await flush.flush_outbox(env);
    expect(env.frames[0]).toMatchObject({ type: 'msg.send', id: entry.id, payload: { to: PEER, body: make_text_envelope('offline') } });
  });

  it('queues a new message behind one still waiting for the socket, so the flusher sends them in the order written', async () => {
    env.socketTakes = false;
    await direct.send_direct(env, PEER, make_text_envelope('first'));
    env.socketTakes = true;
    expect(await direct.send_direct(env, PEER, make_text_envelope('second'))).toBe('queued');
    expect(env.frames.filter((f) => f.type === 'msg.send')).toEqual([]);
    await flush.flush_outbox(env);
    expect(env.frames.filter((f) => f.type === 'msg.send').map((f) => f.payload.body)).toEqual([make_text_envelope('first'), make_text_envelope('second')]);
  });

  it('sends a message lost with a closed connection again before one written after it, at once and in order', async () => {
    await direct.send_direct(env, PEER, make_text_envelope('lost'));
    // The connection closed before the acknowledgement: the frame went with it.
    await (await import('./outboxAdmission')).release_unacknowledged_direct();
    expect(await direct.send_direct(env, PEER, make_text_envelope('after'))).toBe('queued');
    await flush.flush_outbox(env);
    const bodies = env.frames.filter((f) => f.type === 'msg.send').map((f) => f.payload.body);
    expect(bodies).toEqual([make_text_envelope('lost'), make_text_envelope('lost'), make_text_envelope('after')]);
  });

  it('with a full outbox still sends the frame, untracked; with the socket down too it leaves a pending row and says so', async () => {
    for (let i = 0; i < store.OUTBOX_LIMIT; i += 1) {
      await store.outbox_put({ id: `e${i}`, kind: 'dm', peerId: PEER, created_at: i, attempts: 0 });
    }
    expect(await direct.send_direct(env, PEER, make_text_envelope('a'))).toBe('sent');
    env.socketTakes = false;
    expect(await direct.send_direct(env, PEER, make_text_envelope('b'))).toBe('not-stored');
    expect(env.getState().lastError).toBe('Очередь отправки переполнена — освободите место или попробуйте позже');
    const rows = await store.list_messages_for(PEER);
    expect(rows.map((r) => [r.pending, r.queued ?? null])).toEqual([
      [true, false],
      [true, null],
    ]);
    expect((await store.outbox_list()).length).toBe(store.OUTBOX_LIMIT);
  });
});

describe('a flusher pass', () => {
  async function queued_topic_entry(id: string, created_at: number): Promise<OutboxEntry> {
    const entry: OutboxEntry = {
      id,
      kind: 'workspace-topic',
      peerId: 'wt:w1:t1',
      created_at,
      attempts: 0,
      wsPayload: { workspace_id: 'w1', topic_id: 't1', body: id },
    };
    await store.put_message({ id, peerId: 'wt:w1:t1', from_id: 'me', to_id: 't1', created_at, plaintext: id, pending: true, queued: true });
    await store.outbox_put(entry);
    return entry;
  }

  it('backs a refused entry off 1.2 s doubling to 45 s, sends nothing after it, and marks it failed at the 18th refusal', async () => {
    await queued_topic_entry('first', 1);
    await queued_topic_entry('second', 2);
    env.socketTakes = false;
    const waits: number[] = [];
    for (let attempt = 1; attempt <= 18; attempt += 1) {
      await flush.flush_outbox(env);
      const entry = (await store.outbox_get('first'))!;
      expect(entry.attempts).toBe(attempt);
      waits.push(entry.nextAttemptAt! - env.clock);
      if (attempt === 1) expect((await store.outbox_get('second'))!.attempts).toBe(0);
      // Not yet due: a pass now leaves it alone (and moves on to the entries after it).
      await flush.flush_outbox(env);
      expect((await store.outbox_get('first'))!.attempts).toBe(attempt);
      expect((await store.get_message('first'))!.failed ?? false).toBe(attempt === 18);
      env.clock = entry.nextAttemptAt!;
    }
    expect(waits.slice(0, 7)).toEqual([1_200, 2_400, 4_800, 9_600, 19_200, 38_400, 45_000]);
    expect(new Set(waits.slice(6))).toEqual(new Set([45_000]));
    expect(await store.get_message('first')).toMatchObject({ failed: true, queued: true, pending: true });

    await retry.retry_failed_outbox_send(env, 'first', () => flush.flush_outbox(env));
    expect((await store.get_message('first'))!.failed).toBe(false);
    expect((await store.outbox_get('first'))!.attempts).toBe(1);
  });

  it('sends topic entries once, oldest first, and marks them sent at least once', async () => {
    await queued_topic_entry('b', 2);
    await queued_topic_entry('a', 1);
    await flush.flush_outbox(env);
    await flush.flush_outbox(env);
    expect(sent_ids('workspace.msg.send')).toEqual(['a', 'b']);
    expect(await store.outbox_get('a')).toMatchObject({ sentAtLeastOnce: true, attempts: 0 });
    expect(await store.get_message('a')).toMatchObject({ queued: false });
  });
});

describe('topic text', () => {
  it('queues every piece of a long text while the socket is down, the reply target on the first only', async () => {
    env.socketTakes = false;
    const text = 'я'.repeat(8_000) + '😀' + 'b'.repeat(10);
    const result = await topic.send_topic_text(env, 'w1', 't1', text, '00000000-0000-4000-8000-0000000000cc');
    expect(result).toEqual({ stored: 2, total: 2, allTaken: false });
    const entries = await store.outbox_list();
    expect(entries.map((e) => e.wsPayload?.reply_to ?? null)).toEqual(['00000000-0000-4000-8000-0000000000cc', null]);
    // 16,000 bytes of "я", then the emoji whole in the second piece.
    expect(String(entries[1].wsPayload?.body).startsWith('😀')).toBe(true);
    expect(env.getState().lastError).toBe('Реле недоступно — сообщение в очереди и отправится после переподключения');
  });

  it('stops at the first piece nothing could keep', async () => {
    for (let i = 0; i < store.OUTBOX_LIMIT - 1; i += 1) {
      await store.outbox_put({ id: `e${i}`, kind: 'dm', peerId: PEER, created_at: i, attempts: 0 });
    }
    const result = await topic.send_topic_text(env, 'w1', 't1', 'x'.repeat(40_000));
    expect(result).toEqual({ stored: 1, total: 3, allTaken: false });
    expect(env.getState().lastError).toBe('Очередь отправки переполнена — освободите место или попробуйте позже');
  });
});

describe('the flusher schedule', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('runs every 4 s while the socket is usable and never overlaps a running pass', async () => {
    vi.useFakeTimers();
    const { OutboxFlusher } = await import('./outboxFlusher');
    let ready = false;
    let passes = 0;
    let finish: (() => void) | null = null;
    const flusher = new OutboxFlusher({
      isReady: () => ready,
      runPass: () => {
        passes += 1;
        return new Promise<void>((resolve) => {
          finish = resolve;
        });
      },
      timers: { setInterval: (fn, ms) => setInterval(fn, ms), clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>) },
    });
    flusher.start();
    await vi.advanceTimersByTimeAsync(8_000);
    expect(passes).toBe(0);
    ready = true;
    await vi.advanceTimersByTimeAsync(4_000);
    expect(passes).toBe(1);
    // Still running: the next ticks and nudges are dropped.
    flusher.nudge();
    await vi.advanceTimersByTimeAsync(8_000);
    expect(passes).toBe(1);
    finish!();
    await flusher.idle();
    await vi.advanceTimersByTimeAsync(4_000);
    expect(passes).toBe(2);
    finish!();
    flusher.stop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(passes).toBe(2);
  });
});
