// The streamed AI replies of the conversation state: the direct chat's stream with its reserved
// reply slots, and the topic's stream. Both grow the same way (status, delta, done), so one set
// of steps serves both; they differ in how a frame is matched to the stream and in the slots.
import { assertNever } from '../shell';
import { is_ai_bot } from './conversation';
import { envelope_reply_target, parse_envelope } from './envelope';
import type {
  AiProgressEntry,
  AiReplyStream,
  ChatAction,
  ChatState,
  ModelTier,
  WorkspaceAiReplyStream,
  WorkspaceStreamIds,
} from './chatTypes';
import type { LocalMessageRow } from './types';

const PROGRESS_LOG_LIMIT = 6;
const FINAL_PROGRESS_TOOL = '__phase__';
const FINAL_PROGRESS_LABEL = 'Синтезирую ответ...';

/** The actions this module owns; the conversation reducer hands them here. */
export type AiStreamAction = Extract<
  ChatAction,
  {
    type:
      | 'ai-reply-stream-local-waiting'
      | 'ai-reply-stream-bind-server-reply'
      | 'ai-reply-stream-start'
      | 'ai-reply-stream-status'
      | 'ai-reply-stream-delta'
      | 'ai-reply-stream-done'
      | 'ai-reply-stream-error'
      | 'clear-ai-reply-stream'
      | 'clear-ai-reply-skip-glitch'
      | 'ai-reply-finalize-from-relay'
      | 'workspace-ai-reply-stream-start'
      | 'workspace-ai-reply-stream-status'
      | 'workspace-ai-reply-stream-delta'
      | 'workspace-ai-reply-stream-done'
      | 'workspace-ai-reply-stream-error'
      | 'clear-workspace-ai-reply-stream'
      | 'clear-workspace-ai-reply-skip-glitch'
      | 'workspace-ai-reply-finalize-from-edit';
  }
>;

const AI_STREAM_ACTIONS: ReadonlySet<ChatAction['type']> = new Set<AiStreamAction['type']>([
  'ai-reply-stream-local-waiting',
  'ai-reply-stream-bind-server-reply',
  'ai-reply-stream-start',
  'ai-reply-stream-status',
  'ai-reply-stream-delta',
  'ai-reply-stream-done',
  'ai-reply-stream-error',
  'clear-ai-reply-stream',
  'clear-ai-reply-skip-glitch',
  'ai-reply-finalize-from-relay',
  'workspace-ai-reply-stream-start',
  'workspace-ai-reply-stream-status',
  'workspace-ai-reply-stream-delta',
  'workspace-ai-reply-stream-done',
  'workspace-ai-reply-stream-error',
  'clear-workspace-ai-reply-stream',
  'clear-workspace-ai-reply-skip-glitch',
  'workspace-ai-reply-finalize-from-edit',
]);

export function is_ai_stream_action(action: ChatAction): action is AiStreamAction {
  return AI_STREAM_ACTIONS.has(action.type);
}

// ---------------------------------------------------------------------------------------------
// The steps both streams take

type GrowingStream = Pick<AiReplyStream, 'text' | 'activity' | 'progressLog'> & { phase: string; modelTier: ModelTier };

type StreamStep =
  | { kind: 'status'; tool: string; label?: string; urls?: string[]; at: number }
  | { kind: 'delta'; delta: string }
  | { kind: 'done'; modelTier?: ModelTier; at: number };

function urls_equal(a: string[] | undefined, b: string[] | undefined): boolean {
  const x = a ?? [];
  const y = b ?? [];
  return x.length === y.length && x.every((url, i) => url === y[i]);
}

function append_progress(log: AiProgressEntry[], tool: string, label: string, urls: string[] | undefined, at: number): AiProgressEntry[] {
  const entry: AiProgressEntry = { id: `${tool}:${at}:${log.length}`, tool, label, startedAt: at };
  if (urls !== undefined) entry.urls = urls;
  return [...log, entry].slice(-PROGRESS_LOG_LIMIT);
}

/** The next stream after one step; the same object when the step changes nothing. */
function grow<S extends GrowingStream>(stream: S, step: StreamStep): S {
  switch (step.kind) {
    case 'status': {
      if (stream.phase === 'done') return stream;
      const label = step.label ?? step.tool;
      const last = stream.progressLog[stream.progressLog.length - 1];
      const isRepeat = last !== undefined && last.tool === step.tool && last.label === label && urls_equal(last.urls, step.urls);
      // A repeated status still names the tool at work; only its log entry would be a duplicate.
      if (isRepeat) {
        return stream.activity?.tool === step.tool ? stream : { ...stream, activity: { kind: 'tool', tool: step.tool } };
      }
      return {
        ...stream,
        activity: { kind: 'tool', tool: step.tool },
        progressLog: append_progress(stream.progressLog, step.tool, label, step.urls, step.at),
      };
    }
    case 'delta':
      return { ...stream, text: stream.text + step.delta, phase: 'streaming', activity: null };
    case 'done':
      return {
        ...stream,
        phase: 'done',
        modelTier: step.modelTier ?? stream.modelTier,
        activity: null,
        progressLog: append_progress(stream.progressLog, FINAL_PROGRESS_TOOL, FINAL_PROGRESS_LABEL, undefined, step.at),
      };
    default:
      return assertNever(step, stream);
  }
}

/** Whether an error frame speaks of another stream: an id it names differs from the stream's. */
function names_another<S, K extends keyof S & string>(action: Partial<Record<K, unknown>>, stream: S, keys: readonly K[]): boolean {
  return keys.some((key) => action[key] !== undefined && action[key] !== stream[key]);
}

// ---------------------------------------------------------------------------------------------
// The direct chat's stream and its slots

function without_key<T>(record: Record<string, T>, key: string | null | undefined): Record<string, T> {
  if (key == null || !Object.prototype.hasOwnProperty.call(record, key)) return record;
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

function is_finite_number(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The stream, its reservation and its reply slot go; optionally marking a message as arrived. */
function clear_ai_stream(state: ChatState, skipGlitchId?: string): ChatState {
  const stream = state.aiReplyStream;
  if (!stream && skipGlitchId === undefined) return state;
  return {
    ...state,
    aiReplyStream: null,
    aiReplyReservedSlotBySourceId: without_key(state.aiReplyReservedSlotBySourceId, stream?.sourceMessageId),
    aiReplySlotByReplyMessageId: without_key(state.aiReplySlotByReplyMessageId, stream?.replyMessageId),
    aiReplySkipGlitchMessageId: skipGlitchId ?? state.aiReplySkipGlitchMessageId,
  };
}

function is_image_or_file(row: LocalMessageRow): boolean {
  const type = parse_envelope(row.plaintext)?.content_type;
  return type === 'image' || type === 'file';
}

function is_awaited_image(stream: AiReplyStream, row: LocalMessageRow): boolean {
  return stream.imageGenAspectRatio !== null && stream.expectedReplyMessageId === row.id && is_ai_bot(row.from_id) && is_image_or_file(row);
}

function matches_stream(stream: AiReplyStream | null, streamId: string, sourceMessageId: string): stream is AiReplyStream {
  return stream !== null && stream.streamId === streamId && stream.sourceMessageId === sourceMessageId;
}

function matches_workspace_stream(stream: WorkspaceAiReplyStream | null, ids: WorkspaceStreamIds): stream is WorkspaceAiReplyStream {
  return (
    stream !== null &&
    stream.streamId === ids.streamId &&
    stream.workspaceId === ids.workspaceId &&
    stream.topicId === ids.topicId &&
    stream.messageId === ids.messageId &&
    stream.sourceMessageId === ids.sourceMessageId
  );
}

function status_step(action: { tool: string; label?: string; urls?: string[]; at: number }): StreamStep {
  return { kind: 'status', tool: action.tool, label: action.label, urls: action.urls, at: action.at };
}

function grow_direct(state: ChatState, streamId: string, sourceMessageId: string, step: StreamStep, replyMessageId?: string): ChatState {
  const stream = state.aiReplyStream;
  if (!matches_stream(stream, streamId, sourceMessageId)) return state;
  let next = grow(stream, step);
  if (replyMessageId !== undefined) next = { ...next, expectedReplyMessageId: replyMessageId };
  return next === stream ? state : { ...state, aiReplyStream: next };
}

function grow_topic(state: ChatState, ids: WorkspaceStreamIds, step: StreamStep): ChatState {
  const stream = state.workspaceAiReplyStream;
  if (!matches_workspace_stream(stream, ids)) return state;
  const next = grow(stream, step);
  return next === stream ? state : { ...state, workspaceAiReplyStream: next };
}

function start_local_waiting(state: ChatState, action: Extract<AiStreamAction, { type: 'ai-reply-stream-local-waiting' }>): ChatState {
  const surface = action.surface ?? 'dm';
  const slot = is_finite_number(action.slotCreatedAt) ? action.slotCreatedAt : null;
  const reservations =
    slot === null ? state.aiReplyReservedSlotBySourceId : { ...state.aiReplyReservedSlotBySourceId, [action.sourceMessageId]: slot };
  const current = state.aiReplyStream;
  if (current && current.surface === surface && current.phase === 'streaming') {
    return { ...state, aiReplyReservedSlotBySourceId: reservations };
  }
  return {
    ...state,
    aiReplyReservedSlotBySourceId: reservations,
    aiReplySlotByReplyMessageId:
      slot === null ? state.aiReplySlotByReplyMessageId : { ...state.aiReplySlotByReplyMessageId, [action.replyMessageId]: slot },
    aiReplyStream: {
      phase: 'waiting',
      surface,
      modelTier: action.modelTier ?? 'fast',
      sourceMessageId: action.sourceMessageId,
      streamId: null,
      replyMessageId: action.replyMessageId,
      slotCreatedAt: slot,
      text: '',
      expectedReplyMessageId: null,
      activity: null,
      progressLog: [],
      imageGenAspectRatio: action.imageGenAspectRatio ?? null,
    },
  };
}

function bind_server_reply(state: ChatState, serverMessageId: string): ChatState {
  const stream = state.aiReplyStream;
  if (!stream || stream.phase !== 'waiting' || stream.streamId !== null || stream.imageGenAspectRatio === null) return state;
  const slot = state.aiReplySlotByReplyMessageId[stream.replyMessageId] ?? stream.slotCreatedAt;
  const slots = without_key(state.aiReplySlotByReplyMessageId, stream.replyMessageId);
  const bound: AiReplyStream = { ...stream, replyMessageId: serverMessageId, expectedReplyMessageId: serverMessageId };
  const next: ChatState = {
    ...state,
    aiReplySlotByReplyMessageId: is_finite_number(slot) ? { ...slots, [serverMessageId]: slot } : slots,
    aiReplyStream: bound,
  };
  const listed = next.messages.find((m) => m.id === serverMessageId);
  return listed && is_awaited_image(bound, listed) ? clear_ai_stream(next, listed.id) : next;
}

function start_stream(state: ChatState, action: Extract<AiStreamAction, { type: 'ai-reply-stream-start' }>): ChatState {
  const current = state.aiReplyStream;
  if (current && current.phase === 'waiting' && current.streamId === null && current.imageGenAspectRatio !== null) return state;
  if (
    current &&
    current.phase === 'streaming' &&
    current.sourceMessageId !== action.sourceMessageId &&
    current.surface === (action.surface ?? 'dm')
  ) {
    return state;
  }
  const same = current !== null && current.sourceMessageId === action.sourceMessageId;
  const reserved = state.aiReplyReservedSlotBySourceId[action.sourceMessageId];
  const slot = is_finite_number(action.slotCreatedAt)
    ? action.slotCreatedAt
    : is_finite_number(reserved)
      ? reserved
      : same
        ? current.slotCreatedAt
        : null;
  let slots = state.aiReplySlotByReplyMessageId;
  if (current && current.replyMessageId !== action.replyMessageId) slots = without_key(slots, current.replyMessageId);
  if (slot !== null) slots = { ...slots, [action.replyMessageId]: slot };
  return {
    ...state,
    aiReplySlotByReplyMessageId: slots,
    aiReplyStream: {
      phase: 'streaming',
      surface: action.surface ?? (same ? current.surface : 'dm'),
      modelTier: action.modelTier ?? (same ? current.modelTier : 'fast'),
      sourceMessageId: action.sourceMessageId,
      streamId: action.streamId,
      replyMessageId: action.replyMessageId,
      slotCreatedAt: slot,
      text: same ? current.text : '',
      expectedReplyMessageId: action.replyMessageId,
      activity: null,
      progressLog: same ? current.progressLog : [],
      imageGenAspectRatio: null,
    },
  };
}

/**
 * What a stored or arrived message means for the direct chat's stream: a reserved reply slot
 * moves behind the message it answers, and the awaited reply (an image, or a bot message that
 * replies to the source) ends the stream.
 */
export function settle_ai_reply(state: ChatState, message: LocalMessageRow): ChatState {
  let next = state;
  // A bot reply must sort after the message it answers, also once the server's time replaced ours.
  const reserved = next.aiReplyReservedSlotBySourceId[message.id];
  if (is_finite_number(reserved) && message.created_at >= reserved) {
    const slot = message.created_at + 1;
    next = { ...next, aiReplyReservedSlotBySourceId: { ...next.aiReplyReservedSlotBySourceId, [message.id]: slot } };
    const stream = next.aiReplyStream;
    if (stream && stream.sourceMessageId === message.id) {
      next = {
        ...next,
        aiReplyStream: { ...stream, slotCreatedAt: slot },
        aiReplySlotByReplyMessageId: { ...next.aiReplySlotByReplyMessageId, [stream.replyMessageId]: slot },
      };
    }
  }

  const stream = next.aiReplyStream;
  if (stream && is_awaited_image(stream, message)) return clear_ai_stream(next, message.id);
  if (
    stream &&
    is_ai_bot(message.from_id) &&
    message.id !== stream.sourceMessageId &&
    envelope_reply_target(message.plaintext) === stream.sourceMessageId
  ) {
    return clear_ai_stream(next, message.id);
  }
  return next;
}

// ---------------------------------------------------------------------------------------------
// The reducer of the stream actions

export function ai_stream_reducer(state: ChatState, action: AiStreamAction): ChatState {
  switch (action.type) {
    case 'ai-reply-stream-local-waiting':
      return start_local_waiting(state, action);
    case 'ai-reply-stream-bind-server-reply':
      return bind_server_reply(state, action.serverMessageId);
    case 'ai-reply-stream-start':
      return start_stream(state, action);
    case 'ai-reply-stream-status':
      return grow_direct(state, action.streamId, action.sourceMessageId, status_step(action));
    case 'ai-reply-stream-delta':
      return grow_direct(state, action.streamId, action.sourceMessageId, { kind: 'delta', delta: action.delta });
    case 'ai-reply-stream-done':
      return grow_direct(
        state,
        action.streamId,
        action.sourceMessageId,
        { kind: 'done', modelTier: action.modelTier, at: action.at },
        action.replyMessageId,
      );
    case 'ai-reply-stream-error': {
      const stream = state.aiReplyStream;
      if (!stream || names_another(action, stream, ['streamId', 'sourceMessageId'] as const)) return state;
      return clear_ai_stream(state);
    }
    case 'clear-ai-reply-stream':
      return clear_ai_stream(state);
    case 'clear-ai-reply-skip-glitch':
      return state.aiReplySkipGlitchMessageId === null ? state : { ...state, aiReplySkipGlitchMessageId: null };
    case 'ai-reply-finalize-from-relay': {
      const stream = state.aiReplyStream;
      if (!stream || stream.expectedReplyMessageId !== action.messageId) return state;
      return clear_ai_stream(state, action.messageId);
    }

    case 'workspace-ai-reply-stream-start':
      return {
        ...state,
        workspaceAiReplyStream: {
          phase: 'streaming',
          modelTier: action.modelTier ?? 'fast',
          workspaceId: action.workspaceId,
          topicId: action.topicId,
          streamId: action.streamId,
          messageId: action.messageId,
          sourceMessageId: action.sourceMessageId,
          slotCreatedAt: is_finite_number(action.slotCreatedAt) ? action.slotCreatedAt : null,
          text: '',
          activity: null,
          progressLog: [],
        },
      };
    case 'workspace-ai-reply-stream-status':
      return grow_topic(state, action, status_step(action));
    case 'workspace-ai-reply-stream-delta':
      return grow_topic(state, action, { kind: 'delta', delta: action.delta });
    case 'workspace-ai-reply-stream-done':
      return grow_topic(state, action, { kind: 'done', modelTier: action.modelTier, at: action.at });
    case 'workspace-ai-reply-stream-error': {
      const stream = state.workspaceAiReplyStream;
      if (!stream) return state;
      const keys = ['workspaceId', 'topicId', 'messageId', 'streamId', 'sourceMessageId'] as const;
      return names_another(action, stream, keys) ? state : { ...state, workspaceAiReplyStream: null };
    }
    case 'clear-workspace-ai-reply-stream':
      return state.workspaceAiReplyStream === null ? state : { ...state, workspaceAiReplyStream: null };
    case 'clear-workspace-ai-reply-skip-glitch':
      return state.workspaceAiReplySkipGlitchMessageId === null ? state : { ...state, workspaceAiReplySkipGlitchMessageId: null };
    case 'workspace-ai-reply-finalize-from-edit': {
      const stream = state.workspaceAiReplyStream;
      if (!stream || stream.messageId !== action.messageId) return state;
      return { ...state, workspaceAiReplyStream: null, workspaceAiReplySkipGlitchMessageId: action.messageId };
    }
    default:
      return assertNever(action, state);
  }
}

/** The display time of a bot reply: its recorded slot, else the live stream's when it is that reply. */
export function select_ai_reply_slot_created_at(state: ChatState, replyMessageId: string): number | null {
  const recorded = state.aiReplySlotByReplyMessageId[replyMessageId];
  if (is_finite_number(recorded)) return recorded;
  const stream = state.aiReplyStream;
  return stream && stream.replyMessageId === replyMessageId ? stream.slotCreatedAt : null;
}
