// The messaging core's part of the real-time channel: the frames of messages, receipts,
// reactions and AI reply streams, the errors about what it sent, the sync cursor those frames
// move, the catch-up after each login, and the change notices of this tab and the others.
import { useMemo } from 'react';
import { useChangeNotices, useFrameHandlers, useLoginSteps, useSyncCursor, type FrameHandlers, type LoginSteps, type SyncCursor } from '../../realtime';
import { select_ai_reply_slot_created_at } from '../aiStreams';
import type { ChatCoreApi } from '../ChatProvider';
import { step_sync_cursor } from '../cursors';
import { get_message } from '../messageStore';
import { row_surface } from '../rowRules';
import type { MessagingRuntime } from '../services/messagingRuntime';
import { ai_stream_frame_handlers } from './aiStreamFrames';
import type { IncomingContext } from './incomingContext';
import { message_frame_handlers } from './index';
import { handle_service_error } from './serviceErrors';

const OWNER = 'messaging';

function incoming_context(runtime: MessagingRuntime, api: ChatCoreApi, isLeader: () => boolean): IncomingContext {
  // Made from the runtime's environment so that its live members (the hooks) stay live.
  return Object.assign(Object.create(runtime.env) as IncomingContext, {
    isLeader,
    aiReplySlot: (id: string) => select_ai_reply_slot_created_at(api.store.getState(), id),
  });
}

async function stored_surface(messageId: string) {
  const row = await get_message(messageId);
  return (row && row_surface(row)) ?? undefined;
}

export function useIncomingFrames(runtime: MessagingRuntime, api: ChatCoreApi, isLeader: () => boolean): void {
  const handlers = useMemo<FrameHandlers>(() => {
    const ctx = incoming_context(runtime, api, isLeader);
    return {
      ...message_frame_handlers(ctx),
      ...ai_stream_frame_handlers({ dispatch: api.dispatchChat, now: () => Date.now(), surfaceOf: stored_surface }),
      'sys.error': (payload) => handle_service_error({ dispatch: api.dispatchChat, failOutgoingMessage: runtime.failOutgoingMessage }, payload),
    };
  }, [runtime, api, isLeader]);
  useFrameHandlers(OWNER, handlers);

  const cursor = useMemo<SyncCursor>(() => ({ step: step_sync_cursor, repair: runtime.repairSync }), [runtime]);
  useSyncCursor(OWNER, cursor);

  const login = useMemo<LoginSteps>(() => ({ ready: runtime.repairSync }), [runtime]);
  useLoginSteps(OWNER, login);

  useChangeNotices((notice) => {
    if (notice.type === 'messages-changed') runtime.onMessagesChanged(notice.peerId);
  });
}
