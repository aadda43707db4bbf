// Handlers that do what the app's incoming-message handlers do with a direct message and its
// receipt: store the row (or patch it) in the user's database and move the sync cursor there.
import * as store from '../../../web/src/messaging/messageStore';
import { register_frame_handlers, register_sync_cursor } from '../../../web/src/realtime';
import type { LocalMessageRow } from '../../../web/src/messaging/types';
import { SELF } from './frameMix';

type RelayPayload = { id: string; from_id: string; body?: unknown; created_at?: unknown };

export function relay_row(payload: RelayPayload): LocalMessageRow {
  return {
    id: payload.id,
    peerId: payload.from_id,
    from_id: payload.from_id,
    to_id: SELF,
    created_at: typeof payload.created_at === 'number' ? payload.created_at : Date.now(),
    plaintext: typeof payload.body === 'string' ? payload.body : '',
    pending: false,
    seenLocal: false,
    dmTransport: 'plain',
  };
}

/** Registers the storing handlers and the cursor; returns their removal. */
export function register_storing_handlers(): () => void {
  const removeHandlers = register_frame_handlers('bench', {
    'msg.relay': async (payload) => {
      await store.put_message(relay_row(payload));
    },
    'msg.delivered': async (payload) => {
      await store.patch_message(payload.message_id, { delivered: true, pending: false });
    },
    'presence.update': () => undefined,
  });
  const removeCursor = register_sync_cursor('bench', { step: (seq) => store.step_sync_cursor(seq), repair: async () => undefined });
  return () => {
    removeHandlers();
    removeCursor();
  };
}
