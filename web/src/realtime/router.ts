// The frame router: every valid incoming frame goes to the handler that owns its meaning.
import {
  is_server_frame_type,
  parse_server_payload,
  random_uuid_v4,
  type RealtimeFrame,
  type ServerFrameType,
  type ServerPayload,
} from './frames';
import type { ModelTier, WorkspaceStreamIds } from '../messaging';
// Narrow imports: the router also runs in bare test and benchmark pages without the app around it.
import { is_version_code } from '../session/versionCodes';
import { raise_app_event } from '../shell/appEvents';
import type { FrameRouterDeps, LaterFrameType } from './routerDeps';
import { apply_studio_frame } from './studioFrames';

let installed: FrameRouterDeps | null = null;

/** Installs the router's callbacks; frames are dropped while none are installed. */
export function install_frame_router_deps(deps: FrameRouterDeps): () => void {
  installed = deps;
  return () => {
    if (installed === deps) installed = null;
  };
}

export function installed_frame_router_deps(): FrameRouterDeps | null {
  return installed;
}

export const HIDE_BOOT_AFTER_AUTH_MS = 900;
export const AI_ERROR_FALLBACK = 'Не удалось получить ответ от Вирт ¤. Попробуй ещё раз.';
export const TOPIC_AI_ERROR_FALLBACK = 'Не удалось получить ответ Вирт ¤ в теме. Попробуй ещё раз.';
export const AUTH_SEND_FAILED_TEXT = 'не удалось отправить auth (ws closed?)';
export const SIGNING_FAILED_PREFIX = 'ошибка подписи: ';

const AUTH_CODES = new Set([
  'AUTH_REQUIRED',
  'AUTH_TOKEN_REQUIRED',
  'AUTH_INVALID_TOKEN',
  'AUTH_TOKEN_INVALID',
  'AUTH_CHALLENGE_EXPIRED',
]);
const OWNING_TAB_ONLY = new Set<ServerFrameType>(['call.relay', 'call.unavailable', 'call.ended']);
const MESSAGE_ID_SHAPE = /^[0-9a-fA-F-]{36}$/;

type Handler<K extends ServerFrameType> = (payload: ServerPayload<K>, deps: FrameRouterDeps, frame: RealtimeFrame) => unknown;
type HandlerTable = { [K in ServerFrameType]: Handler<K> };

/** What a feature frame's handler gives back when no feature handles that type. */
const UNHANDLED = Symbol('unhandled');

const feature =
  <K extends LaterFrameType>(type: K): Handler<K> =>
  (payload, deps, frame) => {
    const handler = deps.frameHandlers[type];
    return handler ? handler(payload, frame) : UNHANDLED;
  };

const ignored = () => undefined;

/** One entry per server frame type; the compiler refuses a type without its entry. */
const FRAME_HANDLERS: HandlerTable = {
  // The socket consumes its pongs; one that slips through (e.g. relayed) means nothing here.
  'sys.pong': ignored,
  'sys.error': (payload, deps) => handle_sys_error(payload, deps),
  'auth.challenge': (payload, deps) => answer_challenge(payload, deps),
  'auth.ok': (payload, deps) => apply_auth_ok_with(payload, deps),
  'contacts.list': feature('contacts.list'),
  'contacts.request_notify': feature('contacts.request_notify'),
  'contacts.request_ok': ignored,
  'contacts.accept_ok': ignored,
  'contacts.accepted': feature('contacts.accepted'),
  'presence.update': feature('presence.update'),
  'msg.ack': feature('msg.ack'),
  'msg.relay': feature('msg.relay'),
  'msg.edit.relay': feature('msg.edit.relay'),
  'msg.delete.relay': feature('msg.delete.relay'),
  'msg.delivered': feature('msg.delivered'),
  'msg.read': feature('msg.read'),
  'workspace.msg.relay': feature('workspace.msg.relay'),
  'workspace.msg.ephemeral': feature('workspace.msg.ephemeral'),
  'workspace.msg.edit.relay': feature('workspace.msg.edit.relay'),
  'workspace.msg.ack': feature('workspace.msg.ack'),
  'workspace.reaction.relay': feature('workspace.reaction.relay'),
  'workspace.topicpin.relay': feature('workspace.topicpin.relay'),
  'workspace.msgpin.relay': feature('workspace.msgpin.relay'),
  'dm.msgpin.relay': feature('dm.msgpin.relay'),
  'ai.reply.start': async (p, deps) => {
    const surface = await deps.getMessageAiSurface(p.source_message_id);
    deps.dispatchChat({
      type: 'ai-reply-stream-start',
      streamId: p.stream_id,
      sourceMessageId: p.source_message_id,
      replyMessageId: p.reply_message_id,
      ...(surface !== undefined ? { surface } : {}),
      ...tier(p.model_tier),
    });
  },
  'ai.reply.delta': (p, deps) =>
    deps.dispatchChat({ type: 'ai-reply-stream-delta', streamId: p.stream_id, sourceMessageId: p.source_message_id, delta: p.delta }),
  'ai.reply.status': (p, deps) =>
    deps.dispatchChat({
      type: 'ai-reply-stream-status',
      streamId: p.stream_id,
      sourceMessageId: p.source_message_id,
      tool: p.tool,
      ...status_extras(p.label, p.urls),
      at: deps.now(),
    }),
  'ai.reply.done': (p, deps) =>
    deps.dispatchChat({
      type: 'ai-reply-stream-done',
      streamId: p.stream_id,
      sourceMessageId: p.source_message_id,
      replyMessageId: p.reply_message_id,
      ...tier(p.model_tier),
      at: deps.now(),
    }),
  'ai.reply.error': (p, deps) => {
    deps.dispatchChat({
      type: 'ai-reply-stream-error',
      ...text_member('streamId', p.stream_id),
      ...text_member('sourceMessageId', p.source_message_id),
      ...text_member('message', p.message),
    });
    deps.dispatchChat({ type: 'set-error', error: error_text(p.message, AI_ERROR_FALLBACK) });
  },
  'workspace.ai.reply.start': (p, deps) =>
    deps.dispatchChat({ type: 'workspace-ai-reply-stream-start', ...topic_ids(p), slotCreatedAt: p.created_at, ...tier(p.model_tier) }),
  'workspace.ai.reply.delta': (p, deps) =>
    deps.dispatchChat({ type: 'workspace-ai-reply-stream-delta', ...topic_ids(p), delta: p.delta }),
  'workspace.ai.reply.status': (p, deps) =>
    deps.dispatchChat({
      type: 'workspace-ai-reply-stream-status',
      ...topic_ids(p),
      tool: p.tool,
      ...status_extras(p.label, p.urls),
      at: deps.now(),
    }),
  'workspace.ai.reply.done': (p, deps) =>
    deps.dispatchChat({ type: 'workspace-ai-reply-stream-done', ...topic_ids(p), ...tier(p.model_tier), at: deps.now() }),
  'workspace.ai.reply.error': (p, deps) => {
    deps.dispatchChat({
      type: 'workspace-ai-reply-stream-error',
      ...text_member('streamId', p.stream_id),
      ...text_member('workspaceId', p.workspace_id),
      ...text_member('topicId', p.topic_id),
      ...text_member('messageId', p.message_id),
      ...text_member('sourceMessageId', p.source_message_id),
      ...text_member('message', p.message),
    });
    deps.dispatchChat({ type: 'set-error', error: error_text(p.message, TOPIC_AI_ERROR_FALLBACK) });
  },
  'call.relay': feature('call.relay'),
  'call.unavailable': feature('call.unavailable'),
  'call.ended': feature('call.ended'),
  'board.relay': (p) =>
    raise_app_event('quen-board-relay', {
      boardId: p.board_id,
      event: p.event,
      payload: is_plain_object(p.payload) ? p.payload : {},
    }),
  'workspace.docs.page.meta': (p) =>
    raise_app_event('quen:docs-page-meta', {
      kind: 'workspace',
      workspace_id: p.workspace_id,
      topic_id: p.topic_id,
      page_id: p.page_id,
      title: p.title,
      revision: p.revision,
    }),
  'vault.docs.page.meta': (p) =>
    raise_app_event('quen:docs-page-meta', {
      kind: 'vault',
      vault_id: p.vault_id,
      page_id: p.page_id,
      title: p.title,
      revision: p.revision,
    }),
  'studio.job.queued': (p, deps) => apply_studio_frame('studio.job.queued', p, deps),
  'studio.job.running': (p, deps) => apply_studio_frame('studio.job.running', p, deps),
  'studio.job.done': (p, deps) => apply_studio_frame('studio.job.done', p, deps),
  'studio.job.failed': (p, deps) => apply_studio_frame('studio.job.failed', p, deps),
  'studio.job.cancelled': (p, deps) => apply_studio_frame('studio.job.cancelled', p, deps),
};

/**
 * Routes one validated frame; resolves when its handler is done. The direct-message sync cursor
 * moves only over contiguous sequence numbers and only after the handler stored the frame, so a
 * gap (missed events, a replay still running) is filled by repairSync instead of jumped over.
 */
export async function route_frame(frame: RealtimeFrame): Promise<void> {
  const deps = installed;
  if (!deps) return;
  const seq = sequence_of(frame);
  if (is_server_frame_type(frame.type)) {
    if (OWNING_TAB_ONLY.has(frame.type) && !deps.isWsLeader()) return;
    const payload = parse_server_payload(frame.type, frame.payload);
    if (!payload) return;
    try {
      const result = await (FRAME_HANDLERS[frame.type] as Handler<ServerFrameType>)(payload, deps, frame);
      // A message no feature stored must stay before the cursor, so a later sync replays it.
      if (result === UNHANDLED) return;
    } catch (error) {
      // A handler that failed (database, …) must not move the cursor past what it did not store.
      console.error('realtime handler failed', frame.type, error);
      return;
    }
  }
  if (seq !== null) await advance_cursor(deps, seq);
}

function sequence_of(frame: RealtimeFrame): number | null {
  const seq = frame.payload.seq;
  return typeof seq === 'number' && Number.isFinite(seq) && seq > 0 ? Math.floor(seq) : null;
}

async function advance_cursor(deps: FrameRouterDeps, seq: number): Promise<void> {
  try {
    // Each step reads and moves the cursor at once and reports the cursor it left, so frames that
    // finish together need not wait for each other's steps (the store lets a burst's steps share
    // its transactions).
    const step = await deps.stepSyncCursor(seq);
    if (!step.moved && seq > step.cursor + 1) await deps.repairSync();
  } catch {
    // The cursor stays; the next frame or sync moves it.
  }
}

// ---- login -------------------------------------------------------------------------------

async function answer_challenge(payload: ServerPayload<'auth.challenge'>, deps: FrameRouterDeps): Promise<void> {
  const identity = deps.getIdentityRow();
  if (!identity) return;
  deps.setBoot('auth', 'active', 'signing challenge');
  try {
    const token = deps.getToken();
    if (!token) {
      deps.invalidateSession();
      return;
    }
    const answer: Record<string, unknown> = { user_id: identity.userId, access_token: token };
    const keys = deps.getKeys();
    if (keys) {
      if (typeof payload.nonce !== 'string') return;
      const nonce = base64_decode(payload.nonce);
      const signature = await deps.signDetached(nonce, keys.edSecretKey);
      answer.public_key_ed = base64_encode(keys.edPublicKey);
      answer.public_key_x = base64_encode(keys.xPublicKey);
      answer.signature = base64_encode(signature);
    }
    if (!deps.sendRealtimeCommand('auth.response', answer, random_uuid_v4())) {
      deps.setBoot('auth', 'error', AUTH_SEND_FAILED_TEXT);
    }
  } catch (error) {
    deps.setBoot('auth', 'error', SIGNING_FAILED_PREFIX + (error instanceof Error ? error.message : String(error)));
  }
}

/** The auth.ok handler. */
export function apply_auth_ok(payload: Record<string, unknown>): Promise<void> {
  const deps = installed;
  if (!deps) return Promise.resolve();
  return apply_auth_ok_with(payload as ServerPayload<'auth.ok'>, deps);
}

async function apply_auth_ok_with(payload: ServerPayload<'auth.ok'>, deps: FrameRouterDeps): Promise<void> {
  deps.setMyAvatarUrls(payload.avatar, payload.avatar_url);
  // Only a list replaces the stored contacts: a frame without one must not wipe them.
  if (Array.isArray(payload.contacts)) {
    await deps.replaceStoredContacts(payload.contacts);
    deps.refreshContacts();
    deps.refreshUnreadCounts();
  }
  if (Array.isArray(payload.incoming_contact_requests)) {
    deps.dispatchContacts({ type: 'merge-incoming', requests: payload.incoming_contact_requests });
  }
  deps.dispatchRelay({ type: 'set-authenticated', authenticated: true });
  deps.dispatchRelay({ type: 'set-socket-logged-in', socketLoggedIn: true });
  deps.sendRealtimeCommand('presence.update', { status: 'online' }, random_uuid_v4());
  deps.setBoot('auth', 'done', 'session verified');
  deps.hideBoot(deps.wasReloadedByUpdate() ? 0 : HIDE_BOOT_AFTER_AUTH_MS);
  deps.notifyContactsChanged();
  await deps.repairSync();
  deps.ensurePushRegistration();
}

// ---- errors ------------------------------------------------------------------------------

function handle_sys_error(payload: ServerPayload<'sys.error'>, deps: FrameRouterDeps): unknown {
  const code = typeof payload.code === 'string' ? payload.code : null;
  const message = typeof payload.message === 'string' ? payload.message : null;
  const replyTo = typeof payload.replyTo === 'string' && MESSAGE_ID_SHAPE.test(payload.replyTo) ? payload.replyTo : null;

  if (code === 'MSG_NOT_CONTACT' && replyTo) {
    deps.dispatchChat({ type: 'set-error', error: null });
    return deps.failOutgoingMessage(replyTo);
  }
  if (is_version_code(code)) {
    const minVersion = typeof payload.min_version === 'string' && payload.min_version ? payload.min_version : '0.0.0';
    const updateUrl = typeof payload.update_url === 'string' && payload.update_url ? payload.update_url : null;
    deps.applyVersionBlock({ code, minVersion, updateUrl });
    return undefined;
  }
  if (code && AUTH_CODES.has(code)) {
    deps.invalidateSession();
    return undefined;
  }
  if (code === 'MSG_NOT_FOUND' && message && (message.includes('already read') || message.includes('already delivered'))) {
    return undefined;
  }
  deps.dispatchChat({ type: 'set-error', error: `${code || '?'}: ${message || 'ошибка'}` });
  return undefined;
}

// ---- helpers -----------------------------------------------------------------------------

function tier(value: unknown): { modelTier?: ModelTier } {
  return value === 'fast' || value === 'thinking' || value === 'premium' ? { modelTier: value } : {};
}

function status_extras(label: unknown, urls: unknown): { label?: string; urls?: string[] } {
  return {
    ...(typeof label === 'string' ? { label } : {}),
    ...(Array.isArray(urls) ? { urls: urls.filter((u): u is string => typeof u === 'string') } : {}),
  };
}

function text_member<K extends string>(key: K, value: unknown): Partial<Record<K, string>> {
  return typeof value === 'string' ? ({ [key]: value } as Record<K, string>) : {};
}

function error_text(message: unknown, fallback: string): string {
  const trimmed = typeof message === 'string' ? message.trim() : '';
  return trimmed || fallback;
}

function topic_ids(p: {
  stream_id: string;
  workspace_id: string;
  topic_id: string;
  message_id: string;
  source_message_id: string;
}): WorkspaceStreamIds {
  return {
    streamId: p.stream_id,
    workspaceId: p.workspace_id,
    topicId: p.topic_id,
    messageId: p.message_id,
    sourceMessageId: p.source_message_id,
  };
}

function is_plain_object(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function base64_encode(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 1) binary += String.fromCharCode(bytes[i]);
  return btoa(binary);
}

/** Standard alphabet with padding; anything else throws. */
export function base64_decode(text: string): Uint8Array {
  if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text)) {
    throw new Error('nonce is not Base64');
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
