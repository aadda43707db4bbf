// Keeps the pinned messages of the conversation on screen: loaded whenever the selection changes,
// reloaded when a pin notice names that conversation. Notices for other conversations change
// nothing; failures give an empty list (load) or are ignored (reload).
import { useEffect, useMemo, useRef, useSyncExternalStore } from 'react';
import { useFrameHandlers, type FrameHandlers } from '../../realtime';
import type { ChatCoreApi } from '../ChatProvider';
import { same_conversation, type ConversationRef } from '../conversation';
import type { PinnedMessage } from '../chatTypes';
import { pin_context_for } from './pinnedMessageRecords';
import { list_pinned_messages } from './pinnedMessagesApi';

export type PinnedMessagesLoader = typeof list_pinned_messages;

export function usePinnedMessagesSync(api: ChatCoreApi, userId: string | null, load: PinnedMessagesLoader = list_pinned_messages): void {
  const { dispatchChat, selectedConversationRef, store } = api;
  const selected = useSyncExternalStore(store.subscribe, () => store.getState().selectedConversation);
  const userRef = useRef(userId);
  userRef.current = userId;
  const loadRef = useRef(load);
  loadRef.current = load;

  const apply = useRef((ref: ConversationRef | null, pins: PinnedMessage[]) => {
    if (same_conversation(selectedConversationRef.current, ref)) dispatchChat({ type: 'set-pinned-messages', pins });
  });

  useEffect(() => {
    const context = pin_context_for(selected, userId);
    if (!context) {
      dispatchChat({ type: 'set-pinned-messages', pins: [] });
      return;
    }
    loadRef.current(context).then(
      (pins) => apply.current(selected, pins),
      () => apply.current(selected, []),
    );
  }, [selected, userId, dispatchChat]);

  const handlers = useMemo<FrameHandlers>(() => {
    const reload = () => {
      const ref = selectedConversationRef.current;
      const context = pin_context_for(ref, userRef.current);
      if (!context || !userRef.current) return;
      loadRef.current(context).then(
        (pins) => apply.current(ref, pins),
        () => undefined,
      );
    };
    return {
      'workspace.msgpin.relay': (payload) => {
        const ref = selectedConversationRef.current;
        if (ref?.kind === 'workspace-topic' && ref.workspaceId === payload.workspace_id && ref.topicId === payload.topic_id) reload();
      },
      'dm.msgpin.relay': (payload) => {
        const ref = selectedConversationRef.current;
        if (ref?.kind !== 'dm' || !userRef.current) return;
        if (pin_context_for(ref, userRef.current)?.context_id === payload.context_id) reload();
      },
    };
  }, [selectedConversationRef]);
  useFrameHandlers('pinned messages', handlers);
}
