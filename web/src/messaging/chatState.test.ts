import { describe, expect, it } from 'vitest';
import { select_ai_reply_slot_created_at } from './aiStreams';
import { chat_reducer } from './chatState';
import { initial_chat_state, type AiReplyStream, type ChatAction, type ChatState } from './chatTypes';
import { MAIN_AI_BOT_USER_ID, choose_capabilities, same_conversation, type ConversationRef } from './conversation';
import { make_image_envelope, make_text_envelope, type ImageRefDm } from './envelope';
import type { LocalMessageRow } from './types';

const ME = 'me';
const BOT = MAIN_AI_BOT_USER_ID;
const row = (id: string, created_at: number, over: Partial<LocalMessageRow> = {}): LocalMessageRow => ({
  id,
  peerId: BOT,
  from_id: ME,
  to_id: BOT,
  created_at,
  plaintext: make_text_envelope(id),
  ...over,
});
const state = (over: Partial<ChatState> = {}): ChatState => ({ ...initial_chat_state, ...over });
const run = (s: ChatState, ...actions: ChatAction[]) => actions.reduce(chat_reducer, s);
const dm = (peerId: string): ConversationRef => ({ kind: 'dm', peerId });

describe('conversation refs and capabilities', () => {
  it.each<[ConversationRef | null, ConversationRef | null, boolean]>([
    [null, null, true],
    [dm('a'), { kind: 'dm', peerId: 'a' }, true],
    [dm('a'), dm('b'), false],
    [dm('a'), null, false],
    [{ kind: 'vault-doc', vaultId: 'v' }, { kind: 'vault-doc', vaultId: 'v' }, true],
    [{ kind: 'vault-board', vaultId: 'v', boardId: 'b1' }, { kind: 'vault-board', vaultId: 'v', boardId: 'b2' }, false],
    [{ kind: 'vault', vaultId: 'v' }, { kind: 'vault-doc', vaultId: 'v' }, false],
    [{ kind: 'workspace-topic', workspaceId: 'w', topicId: 't' }, { kind: 'workspace-topic', workspaceId: 'w', topicId: 't' }, true],
  ])('same_conversation(%j, %j) is %s', (a, b, expected) => {
    expect(same_conversation(a, b)).toBe(expected);
  });

  it('gives each kind its flags', () => {
    expect(choose_capabilities(dm('00000000-0000-4000-8000-000000000001'))).toMatchObject({ isE2E: true, supportsComposer: false, supportsMessageActions: true });
    expect(choose_capabilities(dm('x'))).toMatchObject({ isE2E: true, supportsReadReceipts: true, supportsComposer: true });
    expect(choose_capabilities({ kind: 'vault', vaultId: 'v' })).toMatchObject({ isE2E: true, supportsReadReceipts: false, supportsComposer: true });
    expect(choose_capabilities({ kind: 'workspace-topic', workspaceId: 'w', topicId: 't' })).toMatchObject({ isE2E: false, supportsTopics: true, supportsRoles: true });
    expect(Object.values(choose_capabilities({ kind: 'vault-doc', vaultId: 'v' })).every((flag) => flag === false)).toBe(true);
    expect(Object.values(choose_capabilities(null)).every((flag) => flag === false)).toBe(true);
  });
});

describe('chat_reducer: plain actions', () => {
  const a = row('a', 10);
  const b = row('b', 20);
  const busy = state({
    selectedConversation: dm('p'),
    lastError: 'e',
    decryptError: 'd',
    aiDmPremiumMode: true,
    chatInput: 'draft',
    messages: [a],
    chatHasMoreOlder: true,
    pinnedMessages: [{ message_id: 'a' }],
    aiReplySkipGlitchMessageId: 'x',
    aiReplyReservedSlotBySourceId: { a: 11 },
  });

  type Case = [name: string, before: ChatState, action: ChatAction, expected: Partial<ChatState>];
  const cases: Case[] = [
    ['set-error', state(), { type: 'set-error', error: 'boom' }, { lastError: 'boom', lastErrorIsInfo: false }],
    ['set-error with the info flag', state(), { type: 'set-error', error: 'ok', info: true }, { lastError: 'ok', lastErrorIsInfo: true }],
    ['set-decrypt-error', state(), { type: 'set-decrypt-error', error: 'x' }, { decryptError: 'x' }],
    ['set-conversation-loading', state(), { type: 'set-conversation-loading', loading: true }, { conversationLoading: true }],
    [
      'set-selected-conversation resets the conversation but keeps the notices and premium mode',
      busy,
      { type: 'set-selected-conversation', conversation: dm('q') },
      {
        selectedConversation: dm('q'),
        conversationLoading: true,
        chatInput: '',
        messages: [],
        chatHasMoreOlder: false,
        pinnedMessages: [],
        aiReplySkipGlitchMessageId: null,
        aiReplyReservedSlotBySourceId: {},
        lastError: 'e',
        decryptError: 'd',
        aiDmPremiumMode: true,
      },
    ],
    ['set-selected-conversation to none is not loading', busy, { type: 'set-selected-conversation', conversation: null }, { conversationLoading: false, selectedConversation: null }],
    [
      'set-messages defaults its options',
      state({ chatHasMoreOlder: true, conversationLoading: true, workspaceReactionsByMessageId: { a: [] } }),
      { type: 'set-messages', messages: [b, a] },
      { messages: [b, a], chatHasMoreOlder: false, conversationLoading: false, workspaceReactionsByMessageId: {} },
    ],
    [
      'prepend-messages keeps the shown row, sorts, and merges reactions',
      state({ messages: [{ ...b, plaintext: 'shown' }], workspaceReactionsByMessageId: { b: [{ emoji: 'x', count: 1, ownSelected: false }] } }),
      { type: 'prepend-messages', messages: [a, { ...b, plaintext: 'incoming' }], hasMoreOlder: true, workspaceReactionsMerge: { a: [{ emoji: 'y', count: 2, ownSelected: true }] } },
      {
        messages: [a, { ...b, plaintext: 'shown' }],
        chatHasMoreOlder: true,
        workspaceReactionsByMessageId: { b: [{ emoji: 'x', count: 1, ownSelected: false }], a: [{ emoji: 'y', count: 2, ownSelected: true }] },
      },
    ],
    ['patch-message', state({ messages: [a] }), { type: 'patch-message', messageId: 'a', patch: { read: true } }, { messages: [{ ...a, read: true }] }],
    ['upsert-message replaces and sorts', state({ messages: [b, a] }), { type: 'upsert-message', message: { ...a, created_at: 30 } }, { messages: [b, { ...a, created_at: 30 }] }],
    [
      'upsert-message orders equal times by id code units',
      state({ messages: [row('b', 5)] }),
      { type: 'upsert-message', message: row('B', 5) },
      { messages: [row('B', 5), row('b', 5)] },
    ],
    [
      'replace-message-id moves the reply draft to the server id',
      state({ messages: [a, row('srv', 15)], chatReplyTo: { messageId: 'a', from_id: ME, previewText: 'a' } }),
      { type: 'replace-message-id', oldId: 'a', message: row('srv', 12) },
      { messages: [row('srv', 12)], chatReplyTo: { messageId: 'srv', from_id: ME, previewText: 'a' } },
    ],
    ['set-chat-input', state(), { type: 'set-chat-input', value: 'x' }, { chatInput: 'x' }],
    ['set-chat-attachment-draft', state(), { type: 'set-chat-attachment-draft', draft: { kind: 'images', items: [] } }, { chatAttachmentDraft: { kind: 'images', items: [] } }],
    ['set-chat-upload', state(), { type: 'set-chat-upload', upload: { phase: 'upload', label: 'l', loaded: 1, total: 2 } }, { chatUpload: { phase: 'upload', label: 'l', loaded: 1, total: 2 } }],
    ['set-chat-reply-to', state(), { type: 'set-chat-reply-to', draft: { messageId: 'm', from_id: 'f', previewText: 'p' } }, { chatReplyTo: { messageId: 'm', from_id: 'f', previewText: 'p' } }],
    ['set-chat-edit-draft', state(), { type: 'set-chat-edit-draft', draft: null }, { chatEditDraft: null }],
    ['remove-message', state({ messages: [a, b] }), { type: 'remove-message', messageId: 'a' }, { messages: [b] }],
    ['set-pinned-messages', state(), { type: 'set-pinned-messages', pins: [{ message_id: 'x' }] }, { pinnedMessages: [{ message_id: 'x' }] }],
    [
      'add-pinned-message replaces a pin of the same message and appends',
      state({ pinnedMessages: [{ message_id: 'a', n: 1 }, { message_id: 'b' }] }),
      { type: 'add-pinned-message', item: { message_id: 'a', n: 2 } },
      { pinnedMessages: [{ message_id: 'b' }, { message_id: 'a', n: 2 }] },
    ],
    ['remove-pinned-message', state({ pinnedMessages: [{ message_id: 'a' }] }), { type: 'remove-pinned-message', messageId: 'a' }, { pinnedMessages: [] }],
    ['reset', busy, { type: 'reset' }, initial_chat_state],
    ['set-ai-dm-premium-mode', state(), { type: 'set-ai-dm-premium-mode', enabled: true }, { aiDmPremiumMode: true }],
  ];

  it.each(cases)('%s', (_name, before, action, expected) => {
    expect(chat_reducer(before, action)).toMatchObject(expected);
  });

  it('leaves the state identical for a re-selected equal conversation and for unknown actions', () => {
    expect(chat_reducer(busy, { type: 'set-selected-conversation', conversation: { kind: 'dm', peerId: 'p' } })).toBe(busy);
    const doc = state({ selectedConversation: { kind: 'vault-doc', vaultId: 'v' }, chatInput: 'x' });
    expect(chat_reducer(doc, { type: 'set-selected-conversation', conversation: { kind: 'vault-doc', vaultId: 'v' } })).toBe(doc);
    expect(chat_reducer(busy, { type: 'no-such-action' } as unknown as ChatAction)).toBe(busy);
  });
});

describe('chat_reducer: topic reactions', () => {
  const react = (emoji: string, action: 'add' | 'remove', userId = 'other'): ChatAction => ({
    type: 'apply-workspace-reaction',
    messageId: 'm',
    userId,
    emoji,
    action,
    currentUserId: ME,
  });

  it('counts, marks own choices and sorts own first, then by count, then by emoji', () => {
    const s = run(state(), react('b', 'add'), react('a', 'add'), react('a', 'add'), react('c', 'add', ME));
    expect(s.workspaceReactionsByMessageId.m).toEqual([
      { emoji: 'c', count: 1, ownSelected: true },
      { emoji: 'a', count: 2, ownSelected: false },
      { emoji: 'b', count: 1, ownSelected: false },
    ]);
    const removed = run(s, react('c', 'remove', ME), react('a', 'remove'));
    expect(removed.workspaceReactionsByMessageId.m).toEqual([
      { emoji: 'a', count: 1, ownSelected: false },
      { emoji: 'b', count: 1, ownSelected: false },
    ]);
    expect(run(removed, react('a', 'remove'), react('b', 'remove')).workspaceReactionsByMessageId).toEqual({});
  });

  it('returns the identical state when removing a reaction it does not hold', () => {
    const s = state();
    expect(chat_reducer(s, react('x', 'remove'))).toBe(s);
  });
});

describe('chat_reducer: direct-chat AI stream', () => {
  const waiting = (over: Partial<Extract<ChatAction, { type: 'ai-reply-stream-local-waiting' }>> = {}): ChatAction => ({
    type: 'ai-reply-stream-local-waiting',
    sourceMessageId: 'src',
    slotCreatedAt: 101,
    replyMessageId: 'reply',
    ...over,
  });
  const start = (over: Partial<Extract<ChatAction, { type: 'ai-reply-stream-start' }>> = {}): ChatAction => ({
    type: 'ai-reply-stream-start',
    streamId: 's1',
    sourceMessageId: 'src',
    replyMessageId: 'reply',
    ...over,
  });
  const stream = (s: ChatState) => s.aiReplyStream as AiReplyStream;

  it('reserves a slot and waits, then streams text and progress, and finishes', () => {
    let s = run(state(), waiting({ modelTier: 'thinking' }));
    expect(stream(s)).toMatchObject({ phase: 'waiting', streamId: null, modelTier: 'thinking', surface: 'dm', slotCreatedAt: 101 });
    expect(s.aiReplyReservedSlotBySourceId).toEqual({ src: 101 });
    expect(s.aiReplySlotByReplyMessageId).toEqual({ reply: 101 });

    s = run(s, start(), { type: 'ai-reply-stream-delta', streamId: 's1', sourceMessageId: 'src', delta: 'Hel' });
    s = run(s, { type: 'ai-reply-stream-status', streamId: 's1', sourceMessageId: 'src', tool: 'search', urls: ['u'], at: 5 });
    expect(stream(s).activity).toEqual({ kind: 'tool', tool: 'search' });
    const repeated = run(s, { type: 'ai-reply-stream-status', streamId: 's1', sourceMessageId: 'src', tool: 'search', label: 'search', urls: ['u'], at: 6 });
    expect(repeated).toBe(s);
    s = run(s, { type: 'ai-reply-stream-delta', streamId: 's1', sourceMessageId: 'src', delta: 'lo' });
    expect(stream(s)).toMatchObject({ text: 'Hello', phase: 'streaming', activity: null, modelTier: 'thinking', slotCreatedAt: 101 });
    expect(stream(s).progressLog).toEqual([{ id: 'search:5:0', tool: 'search', label: 'search', urls: ['u'], startedAt: 5 }]);

    s = run(s, { type: 'ai-reply-stream-done', streamId: 's1', sourceMessageId: 'src', replyMessageId: 'final', at: 7 });
    expect(stream(s)).toMatchObject({ phase: 'done', expectedReplyMessageId: 'final' });
    expect(stream(s).progressLog.at(-1)).toMatchObject({ tool: '__phase__', label: 'Синтезирую ответ...' });
    expect(select_ai_reply_slot_created_at(s, 'reply')).toBe(101);

    s = run(s, { type: 'ai-reply-finalize-from-relay', messageId: 'final' });
    expect(s.aiReplyStream).toBeNull();
    expect(s.aiReplySkipGlitchMessageId).toBe('final');
    expect(s.aiReplyReservedSlotBySourceId).toEqual({});
    expect(s.aiReplySlotByReplyMessageId).toEqual({});
  });

  it('a repeated status after text names the tool again but adds no entry to the log', () => {
    let s = run(state(), start(), { type: 'ai-reply-stream-status', streamId: 's1', sourceMessageId: 'src', tool: 'search', at: 5 });
    s = run(s, { type: 'ai-reply-stream-delta', streamId: 's1', sourceMessageId: 'src', delta: 'x' });
    expect(stream(s).activity).toBeNull();
    s = run(s, { type: 'ai-reply-stream-status', streamId: 's1', sourceMessageId: 'src', tool: 'search', at: 9 });
    expect(stream(s).activity).toEqual({ kind: 'tool', tool: 'search' });
    expect(stream(s).progressLog).toHaveLength(1);
  });

  it('keeps the last six progress entries', () => {
    let s = run(state(), start());
    for (let i = 0; i < 8; i++) s = run(s, { type: 'ai-reply-stream-status', streamId: 's1', sourceMessageId: 'src', tool: `t${i}`, at: i });
    expect(stream(s).progressLog.map((e) => e.tool)).toEqual(['t2', 't3', 't4', 't5', 't6', 't7']);
  });

  it('ignores frames of another stream, and a start while another source streams on the same surface', () => {
    const s = run(state(), start());
    expect(run(s, { type: 'ai-reply-stream-delta', streamId: 'other', sourceMessageId: 'src', delta: 'x' })).toBe(s);
    expect(run(s, start({ streamId: 's2', sourceMessageId: 'src2' }))).toBe(s);
    expect(stream(run(s, start({ streamId: 's2', sourceMessageId: 'src2', surface: 'sigma' }))).surface).toBe('sigma');
    // a waiting local send on the streaming surface only reserves its slot
    const reserved = run(s, waiting({ sourceMessageId: 'src2', slotCreatedAt: 300 }));
    expect(reserved.aiReplyStream).toBe(s.aiReplyStream);
    expect(reserved.aiReplyReservedSlotBySourceId).toEqual({ src2: 300 });
  });

  it('clears on an error unless it names another stream or source', () => {
    const s = run(state(), waiting(), start());
    expect(run(s, { type: 'ai-reply-stream-error', streamId: 'other' })).toBe(s);
    expect(run(s, { type: 'ai-reply-stream-error', sourceMessageId: 'other' })).toBe(s);
    const cleared = run(s, { type: 'ai-reply-stream-error', streamId: 's1', message: 'x' });
    expect(cleared).toMatchObject({ aiReplyStream: null, aiReplyReservedSlotBySourceId: {}, aiReplySlotByReplyMessageId: {} });
    expect(run(s, { type: 'clear-ai-reply-stream' }).aiReplyStream).toBeNull();
  });

  it('moves the reservation one millisecond past the source when the server time reaches the slot', () => {
    const s = run(state({ messages: [row('src', 100)] }), waiting({ slotCreatedAt: 101 }));
    const moved = run(s, { type: 'upsert-message', message: row('src', 101) });
    expect(moved.aiReplyReservedSlotBySourceId.src).toBe(102);
    expect(stream(moved).slotCreatedAt).toBe(102);
    expect(moved.aiReplySlotByReplyMessageId.reply).toBe(102);
    expect(run(s, { type: 'upsert-message', message: row('src', 100) }).aiReplyReservedSlotBySourceId.src).toBe(101);
  });

  it('ends the stream when a bot message replies to the source', () => {
    const s = run(state(), waiting(), start());
    const answer = row('ans', 200, { from_id: BOT, to_id: ME, plaintext: make_text_envelope('hi', 'src') });
    const done = run(s, { type: 'upsert-message', message: answer });
    expect(done.aiReplyStream).toBeNull();
    expect(done.aiReplySkipGlitchMessageId).toBe('ans');
    // a message of the user replying to the source does not
    expect(run(s, { type: 'upsert-message', message: row('mine', 200, { plaintext: make_text_envelope('x', 'src') }) }).aiReplyStream).not.toBeNull();
  });

  it('binds an awaited image to the server id and ends when the picture arrives', () => {
    const picture: ImageRefDm = { kind: 'image', storage: 'dm', peer_id: ME, blob_id: 'b', mime: 'image/png', width: 1, height: 1 };
    const image = row('srv', 300, { from_id: BOT, to_id: ME, plaintext: make_image_envelope('', picture, null) });
    let s = run(state(), waiting({ sourceMessageId: 'local', replyMessageId: 'r-local', imageGenAspectRatio: '1:1', slotCreatedAt: 250 }));
    // a start frame is ignored while the picture is awaited
    expect(run(s, start({ sourceMessageId: 'local' }))).toBe(s);
    s = run(s, { type: 'ai-reply-stream-bind-server-reply', serverMessageId: 'srv' });
    expect(stream(s)).toMatchObject({ replyMessageId: 'srv', expectedReplyMessageId: 'srv' });
    expect(s.aiReplySlotByReplyMessageId).toEqual({ srv: 250 });
    const done = run(s, { type: 'upsert-message', message: image });
    expect(done.aiReplyStream).toBeNull();
    expect(done.aiReplySkipGlitchMessageId).toBe('srv');
    // already listed when the server names it: ends at once
    const early = run(state({ messages: [image] }), waiting({ replyMessageId: 'r', imageGenAspectRatio: '4:3' }), {
      type: 'ai-reply-stream-bind-server-reply',
      serverMessageId: 'srv',
    });
    expect(early.aiReplyStream).toBeNull();
    // only an image stream binds
    const plain = run(state(), waiting());
    expect(run(plain, { type: 'ai-reply-stream-bind-server-reply', serverMessageId: 'srv' })).toBe(plain);
  });

  it('carries text and log over when the same source starts again', () => {
    let s = run(state(), start(), { type: 'ai-reply-stream-delta', streamId: 's1', sourceMessageId: 'src', delta: 'abc' });
    s = run(s, start({ streamId: 's9', replyMessageId: 'reply2', modelTier: 'premium' }));
    expect(stream(s)).toMatchObject({ streamId: 's9', text: 'abc', modelTier: 'premium', expectedReplyMessageId: 'reply2' });
  });

  it('clears the skip-glitch id', () => {
    expect(run(state({ aiReplySkipGlitchMessageId: 'x' }), { type: 'clear-ai-reply-skip-glitch' }).aiReplySkipGlitchMessageId).toBeNull();
  });
});

describe('chat_reducer: topic AI stream', () => {
  const ids = { streamId: 's', workspaceId: 'w', topicId: 't', messageId: 'm', sourceMessageId: 'src' };
  const started = run(state(), { type: 'workspace-ai-reply-stream-start', ...ids, slotCreatedAt: 50 });

  it('streams only for frames matching all five ids', () => {
    expect(started.workspaceAiReplyStream).toMatchObject({ phase: 'streaming', modelTier: 'fast', text: '', slotCreatedAt: 50 });
    expect(run(started, { type: 'workspace-ai-reply-stream-delta', ...ids, topicId: 'x', delta: 'no' })).toBe(started);
    const s = run(
      started,
      { type: 'workspace-ai-reply-stream-delta', ...ids, delta: 'hi' },
      { type: 'workspace-ai-reply-stream-status', ...ids, tool: 'web', at: 1 },
      { type: 'workspace-ai-reply-stream-done', ...ids, modelTier: 'premium', at: 2 },
    );
    expect(s.workspaceAiReplyStream).toMatchObject({ text: 'hi', phase: 'done', modelTier: 'premium', activity: null });
    expect(s.workspaceAiReplyStream!.progressLog.map((e) => e.tool)).toEqual(['web', '__phase__']);
  });

  it('a repeated status after text names the tool again but adds no entry to the log', () => {
    const s = run(
      started,
      { type: 'workspace-ai-reply-stream-status', ...ids, tool: 'web', at: 1 },
      { type: 'workspace-ai-reply-stream-delta', ...ids, delta: 'hi' },
      { type: 'workspace-ai-reply-stream-status', ...ids, tool: 'web', at: 2 },
    );
    expect(s.workspaceAiReplyStream).toMatchObject({ activity: { kind: 'tool', tool: 'web' }, text: 'hi' });
    expect(s.workspaceAiReplyStream!.progressLog).toHaveLength(1);
  });

  it('clears on a matching error, on clear, and on the final edit', () => {
    expect(run(started, { type: 'workspace-ai-reply-stream-error', messageId: 'other' })).toBe(started);
    expect(run(started, { type: 'workspace-ai-reply-stream-error', sourceMessageId: 'another-source' })).toBe(started);
    expect(run(started, { type: 'workspace-ai-reply-stream-error', topicId: 't' }).workspaceAiReplyStream).toBeNull();
    expect(run(started, { type: 'clear-workspace-ai-reply-stream' }).workspaceAiReplyStream).toBeNull();
    expect(run(started, { type: 'workspace-ai-reply-finalize-from-edit', messageId: 'other' })).toBe(started);
    const done = run(started, { type: 'workspace-ai-reply-finalize-from-edit', messageId: 'm' });
    expect(done).toMatchObject({ workspaceAiReplyStream: null, workspaceAiReplySkipGlitchMessageId: 'm' });
    expect(run(done, { type: 'clear-workspace-ai-reply-skip-glitch' }).workspaceAiReplySkipGlitchMessageId).toBeNull();
  });
});
