// The frame router: every valid incoming frame goes to the handler that owns its meaning. The
// router answers the login itself and ends the session on the service's session errors; every
// other type goes to the part of the app that registered for it (frameOwners.ts).
import { is_server_frame_type, parse_server_payload, random_uuid_v4, type RealtimeFrame, type ServerFrameType, type ServerPayload } from './frames';
import { frame_handler, type OwnedFrameType } from './frameOwners';
import { run_login_phase } from './loginSteps';
import type { FrameRouterDeps } from './routerDeps';
import { sync_cursor } from './syncCursor';
// Narrow imports: the router also runs in bare test and benchmark pages without the app around it.
import { base64_to_bytes, bytes_to_base64 } from '../host';
import { is_version_code } from '../session/versionCodes';

let installed: FrameRouterDeps | null = null;

/** Installs the router's callbacks; frames are dropped while none are installed. */
export function install_frame_router_deps(deps: FrameRouterDeps): () => void {
  installed = deps;
  return () => {
    if (installed === deps) installed = null;
  };
}

export const HIDE_BOOT_AFTER_AUTH_MS = 900;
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

/**
 * Routes one validated frame; resolves when its handler is done. The direct-message sync cursor
 * moves only over contiguous sequence numbers and only after the handler stored the frame, so a
 * gap (missed events, a replay still running) is filled by the replay instead of jumped over.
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
      // A message nobody stored must stay before the cursor, so a later sync replays it.
      if (!(await handle(frame.type, payload, deps, frame))) return;
    } catch (error) {
      // A handler that failed (database, …) must not move the cursor past what it did not store.
      console.error('realtime handler failed', frame.type, error);
      return;
    }
  }
  if (seq !== null) await advance_cursor(seq);
}

/** Whether someone handled the frame. */
async function handle(type: ServerFrameType, payload: ServerPayload<ServerFrameType>, deps: FrameRouterDeps, frame: RealtimeFrame): Promise<boolean> {
  switch (type) {
    // The socket consumes its pongs; one that slips through (e.g. relayed) means nothing here.
    case 'sys.pong':
      return true;
    case 'auth.challenge':
      await answer_challenge(payload as ServerPayload<'auth.challenge'>, deps);
      return true;
    case 'auth.ok':
      await apply_auth_ok_with(payload as ServerPayload<'auth.ok'>, deps);
      return true;
    case 'sys.error':
      if (ends_session(payload as ServerPayload<'sys.error'>, deps)) return true;
      break;
  }
  const handler = frame_handler(type as OwnedFrameType);
  if (!handler) return false;
  await handler(payload as never, frame);
  return true;
}

function sequence_of(frame: RealtimeFrame): number | null {
  const seq = frame.payload.seq;
  return typeof seq === 'number' && Number.isFinite(seq) && seq > 0 ? Math.floor(seq) : null;
}

async function advance_cursor(seq: number): Promise<void> {
  const cursor = sync_cursor();
  if (!cursor) return;
  try {
    // Each step reads and moves the cursor at once and reports the cursor it left, so frames that
    // finish together need not wait for each other's steps (the store lets a burst's steps share
    // its transactions).
    const step = await cursor.step(seq);
    if (!step.moved && seq > step.cursor + 1) await cursor.repair();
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
      answer.public_key_ed = bytes_to_base64(keys.edPublicKey);
      answer.public_key_x = bytes_to_base64(keys.xPublicKey);
      answer.signature = bytes_to_base64(signature);
    }
    if (!deps.sendRealtimeCommand('auth.response', answer, random_uuid_v4())) {
      deps.setBoot('auth', 'error', AUTH_SEND_FAILED_TEXT);
    }
  } catch (error) {
    deps.setBoot('auth', 'error', SIGNING_FAILED_PREFIX + (error instanceof Error ? error.message : String(error)));
  }
}

async function apply_auth_ok_with(payload: ServerPayload<'auth.ok'>, deps: FrameRouterDeps): Promise<void> {
  deps.setMyAvatarUrls(payload.avatar, payload.avatar_url);
  await run_login_phase('store', payload);
  deps.dispatchRelay({ type: 'set-authenticated', authenticated: true });
  deps.dispatchRelay({ type: 'set-socket-logged-in', socketLoggedIn: true });
  deps.sendRealtimeCommand('presence.update', { status: 'online' }, random_uuid_v4());
  deps.setBoot('auth', 'done', 'session verified');
  deps.hideBoot(deps.wasReloadedByUpdate() ? 0 : HIDE_BOOT_AFTER_AUTH_MS);
  await run_login_phase('ready', payload);
}

// ---- errors ------------------------------------------------------------------------------

/** The session's own errors: a version this service no longer takes, or a token it rejects. */
function ends_session(payload: ServerPayload<'sys.error'>, deps: FrameRouterDeps): boolean {
  const code = typeof payload.code === 'string' ? payload.code : null;
  if (is_version_code(code)) {
    const minVersion = typeof payload.min_version === 'string' && payload.min_version ? payload.min_version : '0.0.0';
    const updateUrl = typeof payload.update_url === 'string' && payload.update_url ? payload.update_url : null;
    deps.applyVersionBlock({ code, minVersion, updateUrl });
    return true;
  }
  if (code && AUTH_CODES.has(code)) {
    deps.invalidateSession();
    return true;
  }
  return false;
}

// ---- helpers -----------------------------------------------------------------------------

/** Standard alphabet with padding; anything else throws. */
export function base64_decode(text: string): Uint8Array {
  if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text)) {
    throw new Error('nonce is not Base64');
  }
  return base64_to_bytes(text);
}
